/*
 * Builds the texts of the program's exceptions: an assertion failure names its unit and line, and
 * a system failure adds the system's own text for an error number, which the exception keeps for
 * tests such as a full disk.
 */
#include "Errors.h"

#include <cerrno>
#include <cstring>

namespace zefrin {

AssertionFailure::AssertionFailure(const char* unit, int line)
    : Error("Assertion failure (" + std::string(unit) + ", line " + std::to_string(line) + ")")
{
}

void RaiseWithSystemError(const std::string& message)
{
    RaiseWithSystemError(message, errno);
}

void RaiseWithSystemError(const std::string& message, int errorNumber)
{
    // The system's text, limited to 255 characters as the message box expects.
    std::string systemText = std::strerror(errorNumber);
    if (systemText.size() > 255)
        systemText.resize(255);
    throw SystemError(message + " - " + systemText, errorNumber);
}

bool SystemError::IsOutOfSpace() const
{
    return m_errorNumber == ENOSPC || m_errorNumber == EDQUOT;
}

std::string WithClosingPeriod(const std::string& text)
{
    // A last character above '.' gets a period, so "Done" becomes "Done." while a text ending in
    // '.', '!' or ')' stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        return text + ".";
    return text;
}

} // namespace zefrin
