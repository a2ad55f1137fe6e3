#pragma once

#include <QString>
#include <functional>
#include <optional>

// The "[Ellowmarch] " trace lines on standard output. Lines that carry dictated or
// selected text are written only when standard output is a terminal or ELLOWMARCH_TRACE=1,
// because desktop sessions often store standard output in the system journal.
namespace Trace {

void line(const QString& message);
void sensitive(const QString& message);

// Tests capture the lines instead of printing them, and decide the privacy rule.
void setSink(std::function<void(const QString&)> sink);
void setSensitiveAllowedOverride(std::optional<bool> allowed);
bool sensitiveAllowed();

} // namespace Trace
