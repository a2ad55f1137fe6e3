#pragma once

#include <QString>

namespace ModelHub {

// A repository file to download by name.
struct FileRequest {
    QString path;
    // The SHA-256 the file must have, known ahead; the hub's listing must agree with it.
    // Empty: the listing's checksum alone is checked.
    QString sha256;
};

} // namespace ModelHub
