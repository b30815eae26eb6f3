// Walks a subcommand's arguments: options as "--name VALUE" or "--name=VALUE", flags, and positional
// arguments, with the host's messages for a missing or malformed value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `text` is a whole decimal number (a sign and digits, nothing else) that fits an int; it is
// then in `value`.
bool ReadWholeNumber(std::string_view text, int& value);

// The values a number option takes: Lowest (or only above it) to Highest, both finite.
struct TNumberRange {
    double Lowest;
    double Highest;
    bool LowestExcluded = false;
};

class TArgumentReader {
public:
    explicit TArgumentReader(std::vector<std::string> arguments);

    // Moves to the next argument; false when there is none left.
    bool Next();
    // The current argument starts with "-" (and is not "-" alone, which names standard input/output).
    bool IsOption() const;
    // The option's name without any "=value", or the positional argument's text.
    const std::string& Name() const { return FName; }

    // The option's value: the text after "=", or the next argument. Throws THostError when missing.
    std::string Value();
    // Throws THostError when a flag was given "=value".
    void NoValue() const;
    // Value() as a whole number of at least `lowest`; throws THostError naming the option otherwise.
    int Integer(int lowest = 1);
    // Value() as a finite number; throws THostError naming the option otherwise.
    double Number();
    // Value() as a whole number from `lowest` to `highest`, or as a number within `range`; otherwise
    // throws THostError naming the option and the values it takes ("--fps needs a whole number from 1
    // to 1000, not '0'").
    int IntegerWithin(int lowest, int highest);
    double NumberWithin(const TNumberRange& range);
    // Throws THostError for the current argument, an option or positional argument nobody takes.
    [[noreturn]] void Unknown() const;

private:
    std::vector<std::string> FArguments;
    size_t FNext = 0;
    std::string FName;
    std::string FInlineValue;
    bool FHasInlineValue = false;
};
