#pragma once

#include "SoftwareUpdate/AppcastItem.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace SoftwareUpdate {

// The appcast feed: an RSS 2.0 document whose items describe releases with the fields of
// the "sparkle" XML namespace.
namespace Appcast {

// Every item that names a version and a download; UpdateError feedMalformed when the
// document is not well-formed XML, not an RSS feed or declares a document type.
std::vector<AppcastItem> read(const QByteArray& document);

// The newest item for this system on the default channel, when it is newer than the
// running version; the first of equal versions wins.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const QString& runningVersion);

} // namespace Appcast

} // namespace SoftwareUpdate
