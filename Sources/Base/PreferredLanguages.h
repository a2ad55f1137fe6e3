#pragma once

#include <QStringList>
#include <optional>

// The user's preferred interface languages, most preferred first ("de-CH", "en-US").
// Read afresh on every call; tests replace the list with an override.
namespace PreferredLanguages {

QStringList current();
void setOverride(std::optional<QStringList> languages);

} // namespace PreferredLanguages
