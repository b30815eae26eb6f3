/*
 * The views handed back here point into the caller's text and hold no copy, so they are good only
 * as long as that text is.
 */
#include "util/ini_text.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view TrimIniBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string LowercaseIniName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

std::optional<std::string_view> IniSectionName(std::string_view line)
{
    const std::string_view t = TrimIniBlanks(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[ Main ] x" close is 7, so the six characters between the brackets are taken and
    // trimmed to "Main". "[]" gives an empty name, which differs from the nothing returned for a
    // line that is no header.
    return TrimIniBlanks(t.substr(1, close - 1));
}
