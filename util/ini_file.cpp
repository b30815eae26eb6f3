/*
 * Splits the bytes into lines, each kept with its own line end, and works on that list alone, so
 * Serialise only has to join it again. There is no index: FindSection and SectionEnd scan the
 * lines anew for each call and bound the range in which SplitEntry picks out entries. A section's
 * first block is the one read and changed; only EraseSection reaches later blocks of the same
 * name. Text added passes through WithoutLineBreaks and so stays on one line.
 */
#include "util/ini_file.h"

#include <unordered_set>

#include "util/ini_text.h"

namespace {

// Used for names as well as values, since FromBytes would end a line at either character.
std::string WithoutLineBreaks(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

TIniDocument TIniDocument::FromBytes(std::string_view bytes)
{
    TIniDocument doc;
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) {
        doc.FByteOrderMark = true;
        bytes.remove_prefix(Utf8Mark.size());
    }
    // Byte searches for the next LF (kept while lines before it end in CR) and for a CR before it,
    // rather than a test for either at every byte.
    size_t start = 0;
    size_t nextLf = bytes.find('\n');
    while (start < bytes.size()) {
        // The kept LF is searched for again only once start has passed it; npos stays, as no LF is
        // left to find.
        if (nextLf != std::string_view::npos && nextLf < start) nextLf = bytes.find('\n', start);
        size_t breakAt = nextLf;
        const size_t cr = bytes.substr(0, nextLf).find('\r', start);
        if (cr != std::string_view::npos) breakAt = cr;
        TLine line;
        if (breakAt == std::string_view::npos) {
            line.Text.assign(bytes.substr(start));
            start = bytes.size();
        } else {
            line.Text.assign(bytes.substr(start, breakAt - start));
            // In "a=1\r\nb" the LF is at 4 and the CR at 3, so the line is "a=1", its end is both
            // bytes, and start becomes 5.
            const bool crlf = bytes[breakAt] == '\r' && breakAt + 1 < bytes.size() && bytes[breakAt + 1] == '\n';
            line.End = crlf ? "\r\n" : std::string(1, bytes[breakAt]);
            start = breakAt + line.End.size();
        }
        doc.FLines.push_back(std::move(line));
    }
    if (!doc.FLines.empty() && !doc.FLines.front().End.empty()) doc.FNewLineEnd = doc.FLines.front().End;
    return doc;
}

bool TIniDocument::SplitEntry(const std::string& line, std::string& key, std::string& value)
{
    const std::string_view t = TrimIniBlanks(line);
    if (t.empty() || t.front() == ';') return false;
    // The first "=" divides, so "a=b=c" is key "a" with value "b=c". With an empty key the result
    // is false, though key and value have been overwritten.
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key.assign(TrimIniBlanks(t.substr(0, eq)));
    value.assign(TrimIniBlanks(t.substr(eq + 1)));
    return !key.empty();
}

size_t TIniDocument::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const auto name = IniSectionName(FLines[i].Text);
        if (name && SameIniName(*name, section)) return i;
    }
    return FLines.size();
}

size_t TIniDocument::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < FLines.size() && !IniSectionName(FLines[i].Text)) ++i;
    return i;
}

std::optional<std::string> TIniDocument::Read(std::string_view section, std::string_view key) const
{
    const size_t header = FindSection(section);
    if (header == FLines.size()) return std::nullopt;
    const size_t end = SectionEnd(header);
    std::string k, v;
    for (size_t i = header + 1; i < end; ++i)
        if (SplitEntry(FLines[i].Text, k, v) && SameIniName(k, key)) return v;
    return std::nullopt;
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = Read(section, key);
    return value ? *value : std::string(fallback);
}

TIniDocument::TEntries TIniDocument::SectionEntries(std::string_view section) const
{
    TEntries entries;
    const size_t header = FindSection(section);
    if (header == FLines.size()) return entries;
    const size_t end = SectionEnd(header);
    std::string k, v;
    for (size_t i = header + 1; i < end; ++i)
        if (SplitEntry(FLines[i].Text, k, v)) entries.emplace_back(k, v);
    return entries;
}

void TIniDocument::EraseSection(std::string_view section)
{
    // One pass that keeps every line outside the section's blocks, however many blocks there are.
    bool inside = false;
    size_t kept = 0;
    for (size_t i = 0; i < FLines.size(); ++i) {
        // A header sets the state for the lines after it: erasing a from [a], x=1, [b], y=2, [a]
        // moves [b] and y=2 to 0 and 1, then cuts the list to two.
        if (const auto name = IniSectionName(FLines[i].Text)) inside = SameIniName(*name, section);
        if (inside) continue;
        if (kept != i) FLines[kept] = std::move(FLines[i]);
        ++kept;
    }
    FLines.resize(kept);
}

void TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string entry = WithoutLineBreaks(key) + "=" + WithoutLineBreaks(value);
    size_t header = FindSection(section);
    if (header == FLines.size()) {
        // A last line without a line end gets one, so the new header starts a line.
        if (!FLines.empty() && FLines.back().End.empty()) FLines.back().End = FNewLineEnd;
        FLines.push_back({"[" + WithoutLineBreaks(section) + "]", FNewLineEnd});
        FLines.push_back({entry, FNewLineEnd});
        return;
    }
    const size_t end = SectionEnd(header);
    size_t insertAt = header + 1;
    std::string k, v;
    for (size_t i = header + 1; i < end; ++i) {
        if (!SplitEntry(FLines[i].Text, k, v)) continue;
        if (SameIniName(k, key)) {
            // Only Text changes; the line keeps its own end.
            FLines[i].Text = entry;
            return;
        }
        // Just past the last entry, not at the block's end: with a=1, a blank line and [t], the
        // new entry goes before the blank line.
        insertAt = i + 1;
    }
    // Only the document's last line can lack an end; the new entry would otherwise run on from it.
    if (FLines[insertAt - 1].End.empty()) FLines[insertAt - 1].End = FNewLineEnd;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), TLine{entry, FNewLineEnd});
}

void TIniDocument::Remove(std::string_view section, std::string_view key)
{
    const size_t header = FindSection(section);
    if (header == FLines.size()) return;
    std::string k, v;
    // Goes backwards, so an erased line shifts none still to be visited; the last i is header + 1,
    // which spares the header. Repeated keys all go.
    for (size_t i = SectionEnd(header); i-- > header + 1;)
        if (SplitEntry(FLines[i].Text, k, v) && SameIniName(k, key))
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
}

void TIniDocument::AppendSection(std::string_view section, const TEntries& entries)
{
    const auto writeEach = [&] {
        for (const auto& [key, value] : entries) Write(section, key, value);
    };
    if (entries.empty()) return;
    const std::string header = "[" + WithoutLineBreaks(section) + "]";
    const auto name = IniSectionName(header);
    // A name such as " a" reads back as "a", so Write would never find its section and would add a
    // header for each entry; calling Write itself keeps that result.
    if (FindSection(section) != FLines.size() || !name || !SameIniName(*name, section)) return writeEach();

    // Each line must read back as an entry whose key no later entry names, as Write would find it.
    std::vector<TLine> added;
    // Built aside, so that a fallback halfway starts from an unchanged document.
    added.reserve(entries.size() + 1);
    added.push_back({header, FNewLineEnd});
    std::unordered_set<std::string> keys;
    std::string k, v;
    for (const auto& [key, value] : entries) {
        std::string entry = WithoutLineBreaks(key) + "=" + WithoutLineBreaks(value);
        // With ";x" and then "b", Write puts b first, since a comment line does not move its
        // insertion point; appending would keep the given order. The key is looked up as given but
        // stored as read back, because Write compares the same way.
        if (keys.count(LowercaseIniName(key)) != 0 || !SplitEntry(entry, k, v) || IniSectionName(entry))
            return writeEach();
        keys.insert(LowercaseIniName(k));
        added.push_back({std::move(entry), FNewLineEnd});
    }
    if (!FLines.empty() && FLines.back().End.empty()) FLines.back().End = FNewLineEnd;
    FLines.insert(FLines.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

std::string TIniDocument::Serialise() const
{
    std::string out;
    if (FByteOrderMark) out = "\xEF\xBB\xBF";
    for (const TLine& line : FLines) {
        out += line.Text;
        out += line.End;
    }
    return out;
}
