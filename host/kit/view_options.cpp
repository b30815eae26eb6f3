/*
 * Turns option text into numbers and throws THostError unless the whole text is in form and in
 * range.
 */
#include "host/kit/view_options.h"

#include <charconv>
#include <cmath>

#include "host/kit/host_error.h"

namespace {

bool ReadDecimal(std::string_view text, double& value)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and accepts "inf" and "nan", so the
    // end check refuses "45deg" and isfinite refuses the other two.
    return error == std::errc() && stop == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

}  // namespace

TFrameSize ReadFrameSize(const std::string& text)
{
    const size_t x = text.find('x');
    TFrameSize size;
    const std::string_view whole = text;
    if (x == std::string::npos || !ReadWholeNumber(whole.substr(0, x), size.Width) ||
        !ReadWholeNumber(whole.substr(x + 1), size.Height) || size.Width < 1 || size.Height < 1 ||
        size.Width > MaxFrameSide || size.Height > MaxFrameSide)
        throw THostError("--size needs WIDTHxHEIGHT, each 1 to " + std::to_string(MaxFrameSide) + ", not '" + text +
                         "'");
    return size;
}

double ReadFieldOfView(TArgumentReader& reader)
{
    const double degrees = reader.Number();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(degrees > 0 && degrees < 180))
        throw THostError(reader.Name() + " needs degrees between 0 and 180 (both excluded)");
    return degrees;
}

TSunAngles ReadSunAngles(const std::string& text)
{
    const size_t comma = text.find(',');
    TSunAngles sun;
    const std::string_view whole = text;
    // The npos test must come first: without a comma, comma + 1 wraps to 0 and "45" would pass as
    // both azimuth and altitude.
    if (comma == std::string::npos || !ReadDecimal(whole.substr(0, comma), sun.Azimuth) ||
        !ReadDecimal(whole.substr(comma + 1), sun.Altitude) || sun.Azimuth < 0 || sun.Azimuth > 360 ||
        sun.Altitude < 0 || sun.Altitude > 90)
        throw THostError("--sun needs AZIMUTH,ALTITUDE in degrees: azimuth 0 to 360 clockwise from north, altitude "
                         "0 to 90, not '" +
                         text + "'");
    return sun;
}
