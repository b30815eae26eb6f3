// Numbers and strings as the flight tools write them. Nothing here depends on the process's locale.
#pragma once

#include <string>
#include <string_view>

// A finite value rounded to 9 significant digits (single precision's digits), trailing zeros
// dropped, as printf's "%.9g" writes it: fixed notation for decimal exponents -4 to 8, else d.ddde+XX;
// "0" for both zeros.
std::string NineDigits(double value);

// A finite value with `decimals` digits after the ".", "0" for a value that rounds to zero.
std::string FixedDigits(double value, int decimals);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);
