#include "SoftwareUpdate/Appcast.h"
#include "SoftwareUpdate/ReleaseNotes.h"
#include "SoftwareUpdate/UpdateError.h"
#include "SoftwareUpdate/VersionOrder.h"

#include <cstdint>
#include <cstdlib>

// Reads any feed: it is refused with an UpdateError or gives items that each name a version
// and an absolute download address, whose versions order consistently both ways round; the
// bytes as release notes come out as text without a line break at either end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace SoftwareUpdate;
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString notes = ReleaseNotes::plainText(QString::fromUtf8(document));
    if (notes.startsWith(QLatin1Char('\n')) || notes.endsWith(QLatin1Char('\n')))
        std::abort();

    std::vector<AppcastItem> items;
    try {
        items = Appcast::read(document);
    } catch (const UpdateError& error) {
        if (error.kind() != UpdateError::Kind::feedMalformed)
            std::abort();
        return 0;
    }
    for (const AppcastItem& item : items) {
        if (item.version.isEmpty() || item.displayVersion.isEmpty() || !item.downloadUrl.isValid()
            || item.downloadUrl.isRelative() || item.length < 0)
            std::abort();
        for (const AppcastItem& other : items) {
            if (compareVersions(other.version, item.version) != (0 <=> compareVersions(item.version, other.version)))
                std::abort();
        }
    }
    if (const auto update = Appcast::newestUpdate(items, QStringLiteral("1.0"));
        update && compareVersions(update->version, u"1.0") <= 0)
        std::abort();
    return 0;
}
