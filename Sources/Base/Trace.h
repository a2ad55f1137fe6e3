#pragma once

#include <QString>
#include <functional>
#include <optional>

// The "[Ellowmarch] " trace lines on standard output. Lines that carry dictated or
// selected text are written only when standard output is a terminal or ELLOWMARCH_TRACE=1,
// because desktop sessions often store standard output in the system journal.
class Trace {
public:
    static void line(const QString& message);
    static void sensitive(const QString& message);

    // Tests capture the lines instead of printing them, and decide the privacy rule.
    static void setSink(std::function<void(const QString&)> sink);
    static void setSensitiveAllowedOverride(std::optional<bool> allowed);
    static bool sensitiveAllowed();
};
