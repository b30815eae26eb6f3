#include "flight/export_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// "-0", "-0.000" and the like name the same value as their unsigned form.
std::string WithoutNegativeZero(std::string text)
{
    if (text.empty() || text[0] != '-') return text;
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

std::string FixedDigits(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return WithoutNegativeZero(std::string(buffer, result.ptr));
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
