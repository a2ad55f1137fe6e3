#pragma once

#include <QStringView>

#include <compare>

namespace SoftwareUpdate {

// The order of appcast versions: numbers compare as numbers ("1.10" after "1.9"), missing
// trailing numbers count as zero ("1.0" equals "1.0.0"), a letter suffix marks a
// pre-release ("1.0b1" before "1.0"), and everything from the first dash on is ignored
// ("2.0-beta" equals "2.0").
std::strong_ordering compareVersions(QStringView a, QStringView b);

} // namespace SoftwareUpdate
