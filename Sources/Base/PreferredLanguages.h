#pragma once

#include <QStringList>
#include <optional>

// The user's preferred interface languages, most preferred first ("de-CH", "en-US").
// Read afresh on every call; tests replace the list with an override.
class PreferredLanguages {
public:
    static QStringList current();
    static void setOverride(std::optional<QStringList> languages);
};
