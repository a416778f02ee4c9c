// The one exception type of the program: a failure that carries the message a
// person sees ("Cannot save to this file", "Format is invalid", ...), what kind
// of failure it is, and where the system gave one, its reason ("Permission
// denied"). Code decides by the kind, never by the text, so messages can be
// translated where they are shown.
#pragma once

#include <stdexcept>
#include <string>

namespace ledgerlift {

enum class ErrorKind {
    General,
    CannotOpen, // a file could not be read
    CannotSave, // a file could not be written
    FormatInvalid, // an output pattern is not valid
    TooManyRows, // a workbook cannot hold the rows (or columns)
};

class LedgerliftError : public std::runtime_error {
public:
    explicit LedgerliftError(const std::string& message) : std::runtime_error(message) { }
    LedgerliftError(ErrorKind kind, const std::string& message, std::string reason = {})
        : std::runtime_error(message), m_kind(kind), m_reason(std::move(reason))
    {
    }

    ErrorKind Kind() const { return m_kind; }
    // The system's reason, empty when there is none.
    const std::string& Reason() const { return m_reason; }

private:
    ErrorKind m_kind = ErrorKind::General;
    std::string m_reason;
};

// "detail (reason)", or detail alone when there is no reason.
inline std::string WithReason(const std::string& detail, const std::string& reason)
{
    return reason.empty() ? detail : detail + " (" + reason + ")";
}

} // namespace ledgerlift
