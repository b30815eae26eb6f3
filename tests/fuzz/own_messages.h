// The messages the dialog's handlers may show, so that a test can tell one of the system's own from
// anything else (a platform's raw error text, a message no handler should show at all). Matched by
// plain scans, without recursion, so that a message of any length is checked in linear time.
#pragma once

#include <string>
#include <string_view>

namespace own_messages {

inline bool NoLineBreak(std::string_view text)
{
    return text.find('\n') == std::string_view::npos;
}

// A piece as messages quote it: at most 40 characters (of up to 4 bytes), then "..." when cut.
inline bool QuotedPieceFits(std::string_view inner)
{
    if (inner.size() >= 3 && inner.substr(inner.size() - 3) == "...") inner.remove_suffix(3);
    size_t characters = 0;
    for (const char c : inner)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return NoLineBreak(inner) && characters <= 40 && inner.size() <= 160;
}

// "'<piece>'" + tail, with a piece that fits.
inline bool QuotedBefore(std::string_view text, std::string_view tail)
{
    if (text.size() < tail.size() + 2 || text.front() != '\'') return false;
    if (text.substr(text.size() - tail.size()) != tail || text[text.size() - tail.size() - 1] != '\'') return false;
    return QuotedPieceFits(text.substr(1, text.size() - tail.size() - 2));
}

// prefix + an optional "-" and decimal digits + suffix.
inline bool NumberBetween(std::string_view text, std::string_view prefix, std::string_view suffix, bool negative)
{
    if (text.size() < prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
        text.substr(text.size() - suffix.size()) != suffix)
        return false;
    std::string_view number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    if (!number.empty() && number.front() == '-')
        number.remove_prefix(1);
    else if (negative)
        return false;
    if (number.empty()) return false;
    for (const char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

inline bool AfterPrefix(std::string_view text, std::string_view prefix)
{
    return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix &&
           NoLineBreak(text.substr(prefix.size()));
}

}  // namespace own_messages

inline bool IsOwnMessage(const std::string& message)
{
    using namespace own_messages;
    const std::string_view text = message;
    static constexpr std::string_view Fixed[] = {
        "Invalid Path",
        "Error Allocating Memory for String Buffer.",
        "Error Allocating Memory for Word Buffer.",
        "Error Allocating Memory for Word Seperator Buffer.",
        "Cannot allocate memory for animation script",
        "The script is UTF-16 text: save it as UTF-8 and load it again",
    };
    for (const std::string_view fixed : Fixed)
        if (text == fixed) return true;
    return QuotedBefore(text, " is not a valid floating point value") ||
           QuotedBefore(text, " holds fewer than three numbers X:Y:Z") ||
           NumberBetween(text, "'ControlPointCount' ", " is above the limit of 32 points", false) ||
           NumberBetween(text, "'ControlPointCount' ", " is below 0", true) ||
           AfterPrefix(text, "Unable to write to ") || AfterPrefix(text, "Unable to read ");
}
