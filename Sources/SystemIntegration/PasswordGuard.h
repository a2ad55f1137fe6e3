#pragma once

// Answers whether the focused element of the frontmost application is a password field.
// Any failed read counts as no password field.
namespace PasswordGuard {

bool isSecureFieldFocused();

} // namespace PasswordGuard
