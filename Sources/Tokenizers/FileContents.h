#pragma once

#include <QByteArray>
#include <QString>

namespace Tokenizers {

// The whole file, or a TokenizerError that names it and says why it could not be read.
QByteArray readFileContents(const QString& path);

} // namespace Tokenizers
