// Numbers and strings as the flight tools write them. Nothing here depends on the process's locale.
#pragma once

#include <string>
#include <string_view>

// A finite value rounded to 9 significant digits (single precision's digits), trailing zeros
// dropped, as printf's "%.9g" writes it: fixed notation for decimal exponents -4 to 8, else d.ddde+XX;
// "0" for both zeros.
std::string NineDigits(double value);

// A real coordinate: origin + a local value held in single precision. Written with as many decimals as
// the local value has at 9 significant digits, trailing zeros dropped, so that adding the origin keeps
// the single's digits without adding false ones (a millimetre or finer for local values below 100 km).
// NineDigits when there is no origin.
std::string CoordinateDigits(double value, double origin);

// A finite value with `decimals` digits after the ".", "0" for a value that rounds to zero.
std::string FixedDigits(double value, int decimals);

// "1 frame", "2 frames", "0 frames".
std::string FrameCount(long long count);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);
