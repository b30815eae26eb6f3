// A small INI document that keeps its lines: reading and changing entries touches only the lines of
// those entries, so comments, blank lines, lines without "=" and other sections stay byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniDocument {
public:
    TIniDocument() = default;

    // Parses bytes as they are (any encoding, NUL bytes included). LF, CRLF and a lone CR all end a
    // line; a leading UTF-8 byte-order mark is no part of the first line and is written back as it was.
    static TIniDocument FromBytes(std::string_view bytes);

    // The value of key in section, trimmed of blanks; names compare without regard to ASCII case.
    // Empty when the entry is missing; an entry written "key=" gives the empty text.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;

    // The entries of the section's first block, in file order, keys and values trimmed as Read gives
    // them: a reader of many keys looks them up here instead of searching the document once per key.
    using TEntries = std::vector<std::pair<std::string, std::string>>;
    TEntries SectionEntries(std::string_view section) const;

    // Removes every block of that section: its header and each line up to the next header.
    void EraseSection(std::string_view section);

    // Sets key=value: in place when the entry exists, else after the section's last entry, else in a
    // new section appended at the end. CR and LF are taken out of the value, so that a value can
    // never start a line of its own.
    void Write(std::string_view section, std::string_view key, std::string_view value);

    // Removes the key's entries from the section's first block; the other lines stay.
    void Remove(std::string_view section, std::string_view key);

    // Write of each entry in turn, for a section the document does not hold yet (say, just erased):
    // the section is appended whole instead of being searched once per entry, which would cost time
    // in the square of the entries. Falls back to Write when the result could differ from it.
    void AppendSection(std::string_view section, const TEntries& entries);

    // The document's bytes: every untouched line as it was read, with its own line end.
    std::string Serialise() const;

private:
    struct TLine {
        std::string Text;  // without its line end
        std::string End;   // "\n", "\r\n", "\r" or "" (a last line without one)
    };
    std::vector<TLine> FLines;
    bool FByteOrderMark = false;     // the bytes began with EF BB BF
    std::string FNewLineEnd = "\n";  // for lines added: the line end of the document's first line

    static bool SplitEntry(const std::string& line, std::string& key, std::string& value);
    // Index of the first header of section, or Lines.size().
    size_t FindSection(std::string_view section) const;
    size_t SectionEnd(size_t header) const;  // index of the next header, or Lines.size()
};
