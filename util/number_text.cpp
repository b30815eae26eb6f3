/*
 * Converts between numbers and text. FormatGeneral takes the full digit string of the double from
 * ExactDecimal, rounds it to 15 digits and lays it out in fixed or exponent form. ReadDecimal
 * checks the grammar itself, rebuilding the number as it goes, and leaves the conversion to
 * std::from_chars, while ReadInteger adds up its digits by hand. Both readers judge the text to
 * its end, so one stray character there rejects it.
 */
#include "util/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Decimal digits least significant first, multiplied in place by small factors.
void MultiplyDigits(std::vector<uint8_t>& digits, unsigned factor)
{
    unsigned carry = 0;
    for (uint8_t& d : digits) {
        const unsigned v = d * factor + carry;
        d = static_cast<uint8_t>(v % 10);
        carry = v / 10;
    }
    // What is left over becomes new top digits: 25 is held as 5, 2; times 5 the loop leaves 5, 2
    // with a carry of 1, and pushing that gives 5, 2, 1, which is 125.
    while (carry) {
        digits.push_back(static_cast<uint8_t>(carry % 10));
        carry /= 10;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

TDecimalExpansion ExactDecimal(double value)
{
    TDecimalExpansion result;
    result.Negative = std::signbit(value);
    int binaryExponent = 0;
    const double fraction = std::frexp(std::fabs(value), &binaryExponent);  // in [0.5, 1)
    // value = mantissa * 2^shift with an integer mantissa of at most 53 bits.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = binaryExponent - 53;
    // Dropping the trailing zero bits keeps the value and saves multiplications below: 0.5 arrives
    // as 2^52 with shift -53 and leaves as 1 with shift -1, so a single factor of 5 is enough.
    while (mantissa != 0 && (mantissa & 1) == 0) {
        mantissa >>= 1;
        ++shift;
    }
    std::vector<uint8_t> digits;
    for (uint64_t m = mantissa; m != 0; m /= 10) digits.push_back(static_cast<uint8_t>(m % 10));
    int pointShift = 0;  // value = digits x 10^-pointShift
    if (shift >= 0) {
        for (int i = 0; i < shift; ++i) MultiplyDigits(digits, 2);
    } else {
        // m / 2^k = m * 5^k / 10^k
        for (int i = 0; i < -shift; ++i) MultiplyDigits(digits, 5);
        pointShift = -shift;
    }
    size_t low = 0;
    while (low < digits.size() && digits[low] == 0) ++low;
    for (size_t i = digits.size(); i > low; --i) result.Digits.push_back(static_cast<char>('0' + digits[i - 1]));
    // Counted from all digits, the low zeros skipped above included: 1500 has four, giving "15"
    // and 4. For 0.0625 the digits are 625 and pointShift is 4, giving "625" and -1.
    result.Exponent = static_cast<int>(digits.size()) - pointShift;
    return result;
}

std::string FormatGeneral(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Zero, negative zero too, must leave here: its expansion has no digits, and the layout below
    // reads d[0].
    if (value == 0.0) return "0";

    TDecimalExpansion x = ExactDecimal(value);
    std::string& d = x.Digits;
    if (d.size() > 15) {
        // One digit is enough to decide because the expansion is exact and not itself rounded. A
        // tie goes away from zero, since the sign is kept apart.
        const bool roundUp = d[15] >= '5';
        d.resize(15);
        if (roundUp) {
            int i = 14;
            while (i >= 0 && d[i] == '9') d[i--] = '0';
            if (i >= 0) {
                ++d[i];
            } else {
                // All 15 digits were nines and are now zeros, so the value moves up to the next
                // power of ten: 999999999999999.875 becomes "1" with Exponent 16 instead of 15,
                // and is written "1E15".
                d.insert(d.begin(), '1');
                d.resize(15);
                ++x.Exponent;
            }
        }
        while (!d.empty() && d.back() == '0') d.pop_back();
    }

    std::string out = x.Negative ? "-" : "";
    const int e = x.Exponent;
    const int n = static_cast<int>(d.size());
    // e is where the point stands relative to the first digit. 2.5 has e = 1 and is cut after one
    // digit; 1500 has "15" and e = 4, so two zeros are added; 0.000125 has e = -3 and gets three
    // zeros after the point. 0.0000125, with e = -4, falls to the other branch as "1.25E-5".
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-e), '0');
            out += d;
        } else if (n <= e) {
            out += d;
            out.append(static_cast<size_t>(e - n), '0');
        } else {
            out.append(d, 0, static_cast<size_t>(e));
            out += '.';
            out.append(d, static_cast<size_t>(e));
        }
    } else {
        out += d[0];
        if (n > 1) {
            out += '.';
            out.append(d, 1);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return out;
}

std::optional<float> ReadDecimal(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    size_t end = n;
    while (end > i && text[end - 1] == ' ') --end;

    // Rebuilt in the one form that std::from_chars reads: no "+", "." as separator.
    std::string number;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    bool separator = false;
    int mantissaDigits = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            number += c;
            ++mantissaDigits;
        } else if ((c == '.' || c == ',') && !separator) {
            number += '.';
            separator = true;
        } else {
            // A second separator also ends up here, so "1,234.5" stops at the "." and is refused
            // below as unfinished.
            break;
        }
    }
    // Digits on one side of the separator are enough: ".5" and "5." pass, "." does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        number += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) number += text[i++];
        int exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i, ++exponentDigits) number += text[i];
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;

    float value = 0.0f;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Below the smallest single the nearest single is a zero; above the largest there is none.
        double wide = 0.0;
        const auto wideResult = std::from_chars(first, last, wide, std::chars_format::general);
        // The second reading, as a double, tells the two ends apart: "1e-50" fits and is below 1,
        // so it becomes a zero, while "1e50" gives nothing. When the double is out of range too,
        // as with "1e-400", the sign of the exponent decides.
        const bool tiny = wideResult.ec == std::errc() ? std::fabs(wide) < 1.0 : number.find("e-") != std::string::npos;
        if (!tiny) return std::nullopt;
        value = static_cast<float>(wide);
        if (wideResult.ec != std::errc()) value = number[0] == '-' ? -0.0f : 0.0f;
        return value;
    }
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

int32_t ReadInteger(std::string_view text, int32_t fallback)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i == n) return fallback;

    size_t hexStart = std::string_view::npos;
    // The prefix is looked for before any sign, so "-$10" goes on to the decimal branch and gives
    // fallback at the "$".
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hexStart = i + 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexStart = i + 2;
    }
    if (hexStart != std::string_view::npos) {
        const size_t digits = n - hexStart;
        // Eight digits fill the 32 bits; a ninth would push the first one out. "$FFFFFFFF" comes
        // out as -1.
        if (digits == 0 || digits > 8) return fallback;
        uint32_t pattern = 0;
        for (size_t k = hexStart; k < n; ++k) {
            const int v = HexValue(text[k]);
            if (v < 0) return fallback;
            pattern = pattern << 4 | static_cast<uint32_t>(v);
        }
        return static_cast<int32_t>(pattern);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) return fallback;
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) return fallback;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping inside the loop keeps a long run of digits from overflowing the 64 bits.
        // 2147483648 itself must pass, because with a minus it is the lowest valid value; without
        // one the range check below turns it away.
        if (magnitude > int64_t{1} << 31) return fallback;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return fallback;
    return static_cast<int32_t>(value);
}
