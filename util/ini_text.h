// How INI text is read, shared by the line-keeping document and the fast frame reader: blanks around
// names and values are no part of them, names compare without regard to ASCII case, and a header line
// is "[name]".
#pragma once

#include <optional>
#include <string>
#include <string_view>

// s without the blanks (spaces and tabs) at its start and end.
std::string_view TrimIniBlanks(std::string_view s);

// Whether a and b are the same name, ASCII letters compared without regard to case.
bool SameIniName(std::string_view a, std::string_view b);

// name with its ASCII letters in lower case: two names are the same when these are equal.
std::string LowercaseIniName(std::string_view name);

// The trimmed name of a header line "[name]" (text after the "]" is ignored), or nothing.
std::optional<std::string_view> IniSectionName(std::string_view line);
