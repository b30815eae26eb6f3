// Numbers as text in animation scripts: the general 15-digit format and the two readers.
// Nothing here depends on the process's locale: the decimal separator written is always ".".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The exact decimal expansion of a finite, nonzero double: value = 0.Digits x 10^Exponent, where
// Digits has no leading and no trailing zeros.
struct TDecimalExpansion {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};
TDecimalExpansion ExactDecimal(double value);

// The general format: 15 significant digits, rounded on the exact expansion with a 16th digit of
// 5 or more rounding up, trailing zeros dropped; fixed notation for -3 <= e <= 15, otherwise
// d.dddE-x / d.dddEx. Zero is "0"; NaN and infinities are "NAN", "INF" and "-INF".
std::string FormatGeneral(double value);

// A decimal number: optional blanks, optional sign, digits with at most one separator ("." or ","),
// an optional exponent, optional blanks; rounded to the nearest single. Empty when the text is not
// such a number or lies beyond the range of a single.
std::optional<float> ReadDecimal(std::string_view text);

// An integer: optional leading blanks, then an optional sign and decimal digits within the signed
// 32-bit range, or up to eight hexadecimal digits after "$", "x", "X", "0x" or "0X", taken as a
// 32-bit pattern. Any other text gives fallback.
int32_t ReadInteger(std::string_view text, int32_t fallback);
