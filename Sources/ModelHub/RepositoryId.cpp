/*
 * Checks a repository id once, in parse, and derives its cache folder name from it. The
 * constructor is private, so parse is the way from a text to an id.
 */
#include "ModelHub/RepositoryId.h"

#include <QStringList>

namespace ModelHub {

namespace {

bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isValidPart(const QString& part)
{
    if (part.isEmpty() || !isWordCharacter(part.front()) || !isWordCharacter(part.back()))
        return false;
    for (QChar c : part) {
        if (!isWordCharacter(c) && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

// "org/name" gives two parts and passes; "a/b/c" gives three and fails. An empty text gives one
// empty part, which isValidPart refuses.
std::optional<RepositoryId> RepositoryId::parse(const QString& text)
{
    if (text.size() > 96 || text.contains(QLatin1String("--")) || text.contains(QLatin1String(".."))
        || text.endsWith(QLatin1String(".git")))
        return std::nullopt;
    const QStringList parts = text.split(u'/');
    if (parts.size() > 2)
        return std::nullopt;
    for (const QString& part : parts) {
        if (!isValidPart(part))
            return std::nullopt;
    }
    return RepositoryId(text);
}

QString RepositoryId::cacheFolderName() const
{
    // "org/name" becomes "models--org--name". As parse refuses "--" within an id, two different
    // ids cannot end up in the same folder.
    return QLatin1String("models--") + QString(text_).replace(u'/', QLatin1String("--"));
}

} // namespace ModelHub
