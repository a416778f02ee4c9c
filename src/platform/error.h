// The one exception type of the program: a failure that carries the message a
// person sees ("Cannot save to this file", "Format is invalid", ...).
#pragma once

#include <stdexcept>
#include <string>

namespace ledgerlift {

class LedgerliftError : public std::runtime_error {
public:
    explicit LedgerliftError(const std::string& message) : std::runtime_error(message) { }
};

} // namespace ledgerlift
