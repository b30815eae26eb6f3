// The one error type of the host: a message for the user, printed by main() before a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

class THostError : public std::runtime_error {
public:
    explicit THostError(const std::string& message) : std::runtime_error(message) {}
};
