// The one error type of the flight tools' pure code: a message for the user that names the file and,
// where there is one, the entry. The host turns it into its own error.
#pragma once

#include <stdexcept>
#include <string>

class TFlightError : public std::runtime_error {
public:
    explicit TFlightError(const std::string& message) : std::runtime_error(message) {}
};
