/*
 * Trims text, strips single characters from it and splits it into a list of cleaned pieces.
 * SplitText reserves its working buffers first, then cuts its own copy of the text and passes each
 * piece through CleanPiece, which uses the other two functions. A null result means that memory
 * ran out; text without usable pieces gives an empty list.
 */
#include "util/str_stuff.h"

#include <new>

#include "util/alloc_seam.h"

std::string TrimText(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string RemoveChar(std::string_view text, char ch)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != ch) out += c;
    return out;
}

namespace {

std::string CleanPiece(std::string_view piece)
{
    // Trimming already takes these three at the ends; the removals reach those inside, so "a\r\nb"
    // becomes "ab".
    return RemoveChar(RemoveChar(RemoveChar(TrimText(piece), '\a'), '\r'), '\n');
}

// A buffer of size characters, or nothing (after the report) when it cannot be had.
bool ReserveBuffer(std::string& buffer, size_t size, std::string_view seamName, const char* message,
                   const TErrorReport& report)
{
    try {
        // A failure asked for by name takes the same path as a real one: report, then false.
        if (AllocationMustFail(seamName)) throw std::bad_alloc();
        buffer.reserve(size);
        return true;
    } catch (const std::bad_alloc&) {
        if (report) report(message);
        return false;
    }
}

}  // namespace

std::unique_ptr<std::vector<std::string>> SplitText(std::string_view text, std::string_view separator,
                                                    const TErrorReport& report)
{
    // Failing here returns null without a report, unlike the buffers below.
    std::unique_ptr<std::vector<std::string>> list(new (std::nothrow) std::vector<std::string>);
    if (!list) return nullptr;

    // The copies of text and separator and the piece buffer, reserved in this order.
    std::string textCopy;
    std::string piece;
    std::string separatorCopy;
    if (!ReserveBuffer(textCopy, text.size() + 1, "string buffer", "Error Allocating Memory for String Buffer.",
                       report))
        return nullptr;
    if (!ReserveBuffer(piece, text.size() + 1, "word buffer", "Error Allocating Memory for Word Buffer.", report))
        return nullptr;
    if (!ReserveBuffer(separatorCopy, separator.size() + 1, "separator buffer",
                       "Error Allocating Memory for Word Seperator Buffer.", report))
        return nullptr;
    textCopy.assign(text);
    separatorCopy.assign(separator);

    try {
        size_t position = 0;
        while (!textCopy.empty()) {
            // An empty separator would be found at every position; treating it as not found makes
            // the whole text one piece.
            const size_t found = separatorCopy.empty() ? std::string::npos : textCopy.find(separatorCopy, position);
            if (found != std::string::npos) {
                piece = CleanPiece(std::string_view(textCopy).substr(position, found - position));
                // Pieces that are empty once cleaned are dropped, so "a, ,b" split at "," gives
                // two entries.
                if (!piece.empty()) list->push_back(piece);
                position = found + 1;
            } else {
                if (position < textCopy.size()) {
                    piece = CleanPiece(std::string_view(textCopy).substr(position));
                    if (!piece.empty()) list->push_back(piece);
                }
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Growing the list can fail too; the pieces gathered so far are then given up with it.
        if (report) report("Error Allocating Memory for Word Buffer.");
        return nullptr;
    }
    return list;
}
