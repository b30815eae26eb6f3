/*
 * Copies text character by character, replacing what a terminal could obey or misread with a
 * visible escape. CharacterLength decides how many bytes belong together, and ShownText then picks
 * between copying them and quoting them.
 */
#include "util/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at the start of `text` (shortest form, no surrogate,
// at most U+10FFFF), or 0 when its first byte starts none.
size_t CharacterLength(std::string_view text)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // These four leads narrow the second byte: after E0 and F0 a lower one would spell a value
        // that fits a shorter form, after ED a higher one would be a surrogate, and after F4 it
        // would pass U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so a character cut off at the end of the text is refused without
    // reading past it.
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (!IsContinuation(at(k))) return 0;
    return length;
}

void AppendEscape(std::string& shown, const char* format, unsigned value)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    shown += escaped;
}

}  // namespace

std::string ShownText(std::string_view text, size_t characters)
{
    std::string shown;
    size_t at = 0;
    for (size_t count = 0; at < text.size() && count < characters; ++count) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = CharacterLength(text.substr(at));
        if (length == 0) {
            AppendEscape(shown, "\\x%02X", byte);  // no UTF-8
            // Just the one byte is passed over, so those after it are judged afresh: E2 82 41
            // becomes \xE2\x82A.
            at += 1;
        } else if (length == 1 && (byte < 0x20 || byte == 0x7F)) {
            AppendEscape(shown, "\\x%02X", byte);  // C0 and DEL
            at += 1;
        } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            AppendEscape(shown, "\\u%04X", static_cast<unsigned char>(text[at + 1]));  // C1
            at += 2;
        } else {
            shown.append(text.substr(at, length));
            at += length;
        }
    }
    if (at < text.size()) shown += "...";
    return shown;
}
