// Fuzz target: the number and integer readers of script files, and the general format they read back.
// Each reader is checked against a plain reference written here from the grammar of script numbers,
// with the C library doing the arithmetic, and the format against the value it was made from.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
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
    static const std::regex grammar(" *([+-]?)(([0-9]+)([.,]([0-9]*))?|[.,]([0-9]+))([eE][+-]?[0-9]+)? *",
                                    std::regex::extended);
    if (text.size() > 200) return std::nullopt;  // the regex engine recurses per character
    if (!std::regex_match(text, grammar)) return std::nullopt;
    std::string c;
    for (char ch : text)
        if (ch != ' ') c += ch == ',' ? '.' : ch;
    return c;
}

void CheckReadDecimal(const std::string& text)
{
    const std::optional<float> got = ReadDecimal(text);
    const auto reference = ReferenceDecimalText(text);
    if (text.size() > 200) return;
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
    static const std::regex fixed("-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?", std::regex::extended);
    static const std::regex scientific("-?[1-9](\\.[0-9]*[1-9])?E-?[1-9][0-9]*", std::regex::extended);
    if (!std::regex_match(out, fixed) && !std::regex_match(out, scientific)) Fault("not the general format", out);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    const double back = std::strtod(out.c_str(), nullptr);
    const double tolerance = std::fabs(value) * 5.0000001e-15;
    if (!(std::fabs(back - value) <= tolerance)) Fault("the general format lost more than 15 digits of", digits, out);
    // Digits before the point never exceed 16 in fixed notation (e <= 15), never below 1e-4 in fixed.
    const bool isFixed = out.find('E') == std::string::npos;
    const double a = std::fabs(back);
    if (a != 0 && isFixed && (a >= 1e15 * 1.0000001 || a < 1e-4 * 0.9999999)) Fault("fixed notation out of its range", out);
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
        static const std::regex decimal("[+-]?[0-9]+", std::regex::extended);
        if (rest.size() > 200 || !std::regex_match(rest, decimal)) return std::nullopt;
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
    if (text.size() > 200) {
        ReadInteger(text, 7);  // still read, for the sanitizers
        return;
    }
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
