/*
 * Turns numbers into text through std::to_chars and escapes strings for JSON. The number
 * formatters pass their result through WithoutNegativeZero, because rounding can leave a sign on a
 * value that has become zero. CoordinateDigits chooses the number of decimals and leaves the
 * writing to the other two.
 */
#include "flight/export_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// "-0", "-0.000" and the like name the same value as their unsigned form.
std::string WithoutNegativeZero(std::string text)
{
    if (text.empty() || text[0] != '-') return text;
    // A character other than 0 or the point proves the value nonzero, so "-0.001" keeps its sign
    // while "-0.000" becomes "0.000".
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] != '0' && text[i] != '.') return text;
    return text.substr(1);
}

}  // namespace

std::string NineDigits(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return WithoutNegativeZero(std::string(buffer, result.ptr));
}

std::string FrameCount(long long count)
{
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

std::string FixedDigits(double value, int decimals)
{
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return WithoutNegativeZero(std::string(buffer, result.ptr));
}

std::string CoordinateDigits(double value, double origin)
{
    const double local = std::abs(value - origin);
    // Beyond a million kilometres from the origin the origin's digits no longer matter.
    if (origin == 0 || local >= 1e9) return NineDigits(value);
    // 9 significant digits of the local value; at most micrometres, which a single never holds here.
    const int decimals = local == 0 ? 0 : std::clamp(8 - static_cast<int>(std::floor(std::log10(local))), 0, 6);
    std::string text = FixedDigits(value, decimals);
    // Without a point the zeros are part of the number: trimming "500" would give "5".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return WithoutNegativeZero(text);
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative; without
            // the cast they would count as control characters instead of being copied through.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}
