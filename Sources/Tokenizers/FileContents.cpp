/*
 * Opens the file without the Text flag, so the bytes arrive as stored, with no line-ending
 * translation.
 */
#include "Tokenizers/FileContents.h"

#include "Tokenizers/TokenizerError.h"

#include <QFile>

namespace Tokenizers {

QByteArray readFileContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TokenizerError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

} // namespace Tokenizers
