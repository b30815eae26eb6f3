// Text routines used to read point values of animation scripts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Receives the message of an allocation failure, to be shown to the user with an error icon.
using TErrorReport = std::function<void(const std::string& message)>;

// Text without the characters of code 0 to 32 at its start and at its end.
std::string TrimText(std::string_view text);

// Text with every occurrence of ch taken out.
std::string RemoveChar(std::string_view text, char ch);

// The pieces of text between occurrences of separator, each trimmed and rid of BEL, CR and LF;
// empty pieces are dropped. After a found separator the search goes on one character after its
// start; an empty separator is never found. Returns a list the caller owns, or nothing after
// reporting an allocation failure.
std::unique_ptr<std::vector<std::string>> SplitText(std::string_view text, std::string_view separator,
                                                    const TErrorReport& report);
