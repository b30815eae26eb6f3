// The messages the dialog's handlers may show, so that a test can tell one of the system's own from
// anything else (a platform's raw error text, a message no handler should show at all).
#pragma once

#include <regex>
#include <string>

inline bool IsOwnMessage(const std::string& text)
{
    static const std::regex own(
        "Invalid Path"
        "|'[^\n]*' is not a valid floating point value"
        "|'ControlPointCount' -?[0-9]+ is above the limit of 32 points"
        "|Unable to write to [^\n]*"
        "|Error Allocating Memory for (String|Word|Word Seperator) Buffer\\."
        "|Cannot allocate memory for animation script",
        std::regex::extended);
    return std::regex_match(text, own);
}
