#pragma once

#include <QString>
#include <exception>

namespace ErrorText {

// A caught error as the user reads it, in the interface language: the speech engine's and
// the language model's own descriptions, any other exception's message, and "Unknown
// error" for what is not an exception. error must not be null.
QString describe(const std::exception_ptr& error);

} // namespace ErrorText
