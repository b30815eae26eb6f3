/*
 * Lays out the text of usage messages and errors: name lists, two-column option lines and wrapped
 * paragraphs. The functions build strings and keep no state; ShowUsage alone prints.
 */
#include "host/kit/option_table.h"

#include <algorithm>
#include <cstdio>

namespace {

// Where the text of an option or a command starts in a usage text.
constexpr size_t TextColumn = 22;

// The first name is tested first, so a single name gets no join; of three, the second gets ", "
// and the third `lastJoin`.
std::string Listed(const std::vector<std::string>& names, const char* lastJoin)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ") + names[i];
    return text;
}

}  // namespace

std::string UsageLine(const std::string& term, const std::string& text)
{
    // "--out FILE" makes 12 characters with its indent and is padded to 22; a term of 24 makes 26
    // and gets two spaces, 28.
    std::string line = "  " + term;
    // A text that starts with a line break starts below the term.
    if (text.empty() || text.front() != '\n') line.resize(std::max(line.size() + 2, TextColumn), ' ');
    for (const char c : text) {
        line += c;
        if (c == '\n') line.append(TextColumn, ' ');
    }
    return line + "\n";
}

int ShowUsage(const std::string& usage)
{
    std::fputs(usage.c_str(), stdout);
    return 0;
}

std::string ListedWithOr(const std::vector<std::string>& names)
{
    return Listed(names, " or ");
}

std::string ListedWithAnd(const std::vector<std::string>& names)
{
    return Listed(names, " and ");
}

std::string Wrapped(const std::string& text, size_t width)
{
    std::string lines, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // Runs of spaces give empty words, which are dropped.
        if (word.empty()) continue;
        // The 1 is the joining space: at width 10, "ab cd" still takes "efgh" (5 + 1 + 4).
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? lines : lines + line + "\n";
}
