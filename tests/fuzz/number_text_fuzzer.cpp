// Fuzz target: the number and integer readers of script files, and the general format they read back.
// Each reader is checked against a plain reference written here from the grammar of script numbers,
// with the C library doing the arithmetic, and the format against the value it was made from.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "util/number_text.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& text, const std::string& detail = "")
{
    std::fprintf(stderr, "number_text_fuzzer: %s for \"%s\" %s\n", what, text.c_str(), detail.c_str());
    std::abort();
}

std::string Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    char out[16];
    std::snprintf(out, sizeof out, "%08x", b);
    return out;
}

// A decimal number as scripts write it: blanks, a sign, digits with one "." or ",", an exponent, blanks.
// Returns the text in the C library's form, or nothing when the grammar does not hold.
std::optional<std::string> ReferenceDecimalText(const std::string& text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    std::string c;
    if (i < end && (text[i] == '+' || text[i] == '-')) c += text[i++];
    size_t before = 0, after = 0;
    while (i < end && digit(text[i])) c += text[i++], ++before;
    if (i < end && (text[i] == '.' || text[i] == ',')) {
        c += '.', ++i;
        while (i < end && digit(text[i])) c += text[i++], ++after;
    }
    if (before + after == 0) return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        c += text[i++];
        if (i < end && (text[i] == '+' || text[i] == '-')) c += text[i++];
        size_t exponent = 0;
        while (i < end && digit(text[i])) c += text[i++], ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;
    return c;
}

void CheckReadDecimal(const std::string& text)
{
    const std::optional<float> got = ReadDecimal(text);
    const auto reference = ReferenceDecimalText(text);
    if (!reference) {
        if (got) Fault("ReadDecimal took a text outside the grammar", text);
        return;
    }
    errno = 0;
    const float expected = std::strtof(reference->c_str(), nullptr);
    if (std::isinf(expected)) {
        if (got) Fault("ReadDecimal gave a value beyond the largest single", text, Bits(*got));
        return;
    }
    if (!got) Fault("ReadDecimal refused a number", text);
    if (std::memcmp(&expected, &*got, sizeof expected) != 0 && !(expected == 0 && *got == 0))
        Fault("ReadDecimal is not the nearest single", text, Bits(*got) + " expected " + Bits(expected));

    // Written in the general format and read again, a single comes back unchanged.
    const std::string written = FormatGeneral(*got);
    const std::optional<float> back = ReadDecimal(written);
    if (!back || (*back != *got)) Fault("a single does not survive the general format", text, written);
}

// The general format of any finite double: its grammar, and within 15 significant digits of the value.
void CheckFormatGeneral(double value)
{
    if (!std::isfinite(value)) return;
    const std::string out = FormatGeneral(value);
    // -?(0|[1-9][0-9]*)(.[0-9]*[1-9])? or -?[1-9](.[0-9]*[1-9])?E-?[1-9][0-9]*
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = out[0] == '-' ? 1 : 0;
    const size_t e = out.find('E');
    const std::string mantissa = out.substr(i, e == std::string::npos ? std::string::npos : e - i);
    const size_t point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    bool good = !whole.empty() && std::all_of(whole.begin(), whole.end(), digit) && (whole == "0" || whole[0] != '0');
    if (point != std::string::npos) {
        const std::string fraction = mantissa.substr(point + 1);
        good =
            good && !fraction.empty() && std::all_of(fraction.begin(), fraction.end(), digit) && fraction.back() != '0';
    }
    if (e != std::string::npos) {
        std::string exponent = out.substr(e + 1);
        if (!exponent.empty() && exponent[0] == '-') exponent.erase(0, 1);
        good = good && whole.size() == 1 && whole != "0" && !exponent.empty() && exponent[0] != '0' &&
               std::all_of(exponent.begin(), exponent.end(), digit);
    }
    if (!good) Fault("not the general format", out);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    // Read back wider than a double, since 15 digits of the largest doubles lie beyond them.
    const long double back = std::strtold(out.c_str(), nullptr);
    // Half a unit of the 15th significant digit, plus the rounding of reading the text back.
    const long double unit = std::pow(10.0L, std::floor(std::log10(std::fabs(static_cast<long double>(value)))) - 14);
    const long double tolerance =
        unit * 0.5L * (1 + 1e-9L) + 4 * (std::nextafter(std::fabs(static_cast<long double>(value)), INFINITY) -
                                         std::fabs(static_cast<long double>(value)));
    if (!(std::fabs(back - value) <= tolerance)) Fault("the general format lost more than 15 digits of", digits, out);
    // Digits before the point never exceed 16 in fixed notation (e <= 15), never below 1e-4 in fixed.
    const bool isFixed = out.find('E') == std::string::npos;
    const long double a = std::fabs(back);
    if (a != 0 && isFixed && (a >= 1e15 * 1.0000001 || a < 1e-4 * 0.9999999))
        Fault("fixed notation out of its range", out);
}

std::optional<int32_t> ReferenceInteger(const std::string& text)
{
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    std::string rest = text.substr(i);
    std::string hex;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        hex = rest.substr(1);
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        hex = rest.substr(2);
    else {
        const size_t digits = rest[0] == '+' || rest[0] == '-' ? 1 : 0;
        if (digits == rest.size() || rest.find_first_not_of("0123456789", digits) != std::string::npos)
            return std::nullopt;
        errno = 0;
        const long long v = std::strtoll(rest.c_str(), nullptr, 10);
        if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (hex.empty() || hex.size() > 8) return std::nullopt;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
}

void CheckReadInteger(const std::string& text)
{
    const auto reference = ReferenceInteger(text);
    // Two fallbacks, so that a text read as one of them cannot pass for a fallback.
    for (const int32_t fallback : {-77, 1234567}) {
        const int32_t got = ReadInteger(text, fallback);
        const int32_t expected = reference ? *reference : fallback;
        if (got != expected)
            Fault("ReadInteger", text, "gave " + std::to_string(got) + " expected " + std::to_string(expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
    (void)cLocale;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckReadDecimal(text);
    CheckReadInteger(text);
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        CheckFormatGeneral(d);
    }
    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        CheckFormatGeneral(f);
        if (std::isfinite(f)) {
            const auto back = ReadDecimal(FormatGeneral(f));
            if (!back || *back != f) Fault("a single does not survive the general format", FormatGeneral(f));
        }
    }
    return 0;
}
