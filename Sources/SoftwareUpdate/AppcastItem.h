#pragma once

#include <QString>
#include <QUrl>

namespace SoftwareUpdate {

// One release of an appcast feed, as far as choosing, downloading and announcing it needs.
struct AppcastItem {
    QString title;
    // The machine version the order compares, and the one shown to the user.
    QString version;
    QString displayVersion;
    // The release notes as plain text: markup is never shown or run.
    QString releaseNotes;
    QUrl downloadUrl;
    // The archive's size in bytes as the feed announces it; 0 when the feed gives none.
    qint64 length = 0;
    // Base64 Ed25519 signature over the whole archive; empty when the feed gives none.
    QString edSignature;
    // The system the archive is for and the release channel; empty when not restricted.
    QString operatingSystem;
    QString channel;
};

} // namespace SoftwareUpdate
