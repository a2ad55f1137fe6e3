#pragma once

#include "Base/Regex.h"

#include <QString>

// Compiled text rules, kept for the life of the process. Compiling a case-insensitive
// pattern with letter classes costs milliseconds in ICU, and the clean-up runs dozens of
// fixed patterns while the user waits for the insertion. Thread-safe.
namespace RegexCache {

Regex compiled(const QString& pattern);

} // namespace RegexCache
