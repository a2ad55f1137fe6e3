/*
 * Decides whether revisions, digests and file names have an acceptable form, and which files a set
 * of glob patterns selects. The checks work on the text alone and never touch the disk. Revisions
 * and paths share one rule for the parts between slashes.
 */
#include "ModelHub/PathRules.h"

#include <fnmatch.h>

namespace ModelHub::PathRules {

namespace {

// Splitting turns a leading, trailing or doubled "/" into an empty part, so refusing empty parts
// also refuses "/main", "main/" and "a//b".
bool isPlainPart(const QString& part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..");
}

} // namespace

bool isValidRevision(const QString& revision)
{
    if (revision.isEmpty() || revision.size() > 256)
        return false;
    for (QChar c : revision) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                             || c == u'_' || c == u'-' || c == u'.' || c == u'/';
        if (!allowed)
            return false;
    }
    const QStringList parts = revision.split(u'/');
    return std::all_of(parts.begin(), parts.end(), isPlainPart);
}

bool isHexDigest(const QString& text, int length)
{
    if (text.size() != length)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool isCommitHash(const QString& text)
{
    return isHexDigest(text, 40);
}

// An empty path splits into one empty part and is refused. Characters beyond ASCII are allowed,
// unlike in a revision.
bool isSafeRelativePath(const QString& path)
{
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\')
            return false;
    }
    const QStringList parts = path.split(u'/');
    return std::all_of(parts.begin(), parts.end(), isPlainPart);
}

bool matchesAnyPattern(const QStringList& patterns, const QString& path)
{
    if (patterns.isEmpty())
        return true;
    const QByteArray name = path.toUtf8();
    for (QString pattern : patterns) {
        if (pattern.endsWith(u'/'))
            pattern += u'*';
        if (::fnmatch(pattern.toUtf8().constData(), name.constData(), 0) == 0)
            return true;
    }
    return false;
}

} // namespace ModelHub::PathRules
