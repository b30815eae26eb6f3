#include "host/kit/view_options.h"

#include "host/kit/host_error.h"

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
    if (!(degrees > 0 && degrees < 180))
        throw THostError(reader.Name() + " needs degrees between 0 and 180 (both excluded)");
    return degrees;
}
