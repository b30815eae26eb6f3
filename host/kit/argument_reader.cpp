/*
 * Steps through a list of arguments, splitting each long option from its "=value" and turning
 * values into checked numbers. Next() sets the current name and any inline value; Value() then
 * returns the inline value or takes the following argument, and the number readers all go through
 * it. Next() must therefore have returned true before anything else is called, and a value should
 * be read once per option.
 */
#include "host/kit/argument_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "flight/export_text.h"
#include "host/kit/host_error.h"

bool ReadWholeNumber(std::string_view text, int& value)
{
    // from_chars accepts a minus sign but no plus sign and no leading space, and reports a number
    // too large for an int as an error.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end refuses "12x", though value then already holds 12: it is
    // meaningful only when the result is true.
    return error == std::errc() && stop == text.data() + text.size() && !text.empty();
}

TArgumentReader::TArgumentReader(std::vector<std::string> arguments) : FArguments(std::move(arguments)) {}

bool TArgumentReader::Next()
{
    if (FNext >= FArguments.size()) return false;
    FName = FArguments[FNext++];
    // Cleared for each argument, so that the value of an earlier --name=value cannot be taken for
    // this one's.
    FInlineValue.clear();
    FHasInlineValue = false;
    // Only names starting with "--" are split, and at the first equals sign: "--out=a=b" gives
    // --out and "a=b", while "-v=1" and "a=b" stay whole.
    if (const size_t equals = FName.find('='); FName.rfind("--", 0) == 0 && equals != std::string::npos) {
        FInlineValue = FName.substr(equals + 1);
        FName.resize(equals);
        FHasInlineValue = true;
    }
    return true;
}

bool TArgumentReader::IsOption() const
{
    return FName.size() > 1 && FName[0] == '-';
}

std::string TArgumentReader::Value()
{
    // The flag decides, not the text, so "--name=" yields an empty value instead of taking the
    // next argument.
    if (FHasInlineValue) return FInlineValue;
    if (FNext >= FArguments.size()) throw THostError(FName + " needs a value");
    // Taken whatever it looks like, so "--name -5" reads -5 as the value.
    return FArguments[FNext++];
}

void TArgumentReader::NoValue() const
{
    if (FHasInlineValue) throw THostError(FName + " takes no value");
}

int TArgumentReader::Integer(int lowest)
{
    const std::string text = Value();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest)
        throw THostError(FName + " needs a whole number of at least " + std::to_string(lowest) + ", not '" + text +
                         "'");
    return value;
}

double TArgumentReader::Number()
{
    const std::string text = Value();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finiteness test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw THostError(FName + " needs a number, not '" + text + "'");
    return value;
}

int TArgumentReader::IntegerWithin(int lowest, int highest)
{
    const std::string text = Value();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        throw THostError(FName + " needs a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    return value;
}

double TArgumentReader::NumberWithin(const TNumberRange& range)
{
    const std::string text = Value();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool aboveLowest = range.LowestExcluded ? value > range.Lowest : value >= range.Lowest;
    // Written as a negated comparison so that NaN fails it. With a range above 0 and up to 10, 0
    // is refused and 10 accepted.
    if (error != std::errc() || end != text.data() + text.size() || !aboveLowest || !(value <= range.Highest))
        throw THostError(FName + " needs a number " + (range.LowestExcluded ? "above " : "from ") +
                         NineDigits(range.Lowest) + (range.LowestExcluded ? " and at most " : " to ") +
                         NineDigits(range.Highest) + ", not '" + text + "'");
    return value;
}

void TArgumentReader::Unknown() const
{
    if (IsOption()) throw THostError("unknown option '" + FName + "' (see --help)");
    throw THostError("unexpected argument '" + FName + "' (see --help)");
}
