/*
 * Turns the hub's JSON answer into a listing whose commit, file names, sizes and checksums have
 * been checked for form. One unusable entry fails the whole listing, so callers never see a
 * partial one. The checks throw HubError directly, either through invalid or, for a bad file name,
 * with a kind of its own.
 */
#include "ModelHub/RepositoryListing.h"

#include "ModelHub/HubError.h"
#include "ModelHub/PathRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace ModelHub {

namespace {

[[noreturn]] void invalid(const QString& detail)
{
    throw HubError(HubError::Kind::invalidResponse,
                   QStringLiteral("The model hub sent a repository listing that cannot be used (%1).").arg(detail),
                   {.reason = detail});
}

// A whole number of bytes that a double holds exactly: JSON numbers are doubles, so a larger
// one cannot name a size to the byte (and would not fit into qint64 much further up).
bool isByteCount(const QJsonValue& value)
{
    constexpr double largestExactInteger = 9007199254740992.0; // 2^53
    // A missing or non-numeric value gives -1 and fails, as does a number written as a string. 0
    // passes; 1.5 fails the floor test.
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && number <= largestExactInteger && std::floor(number) == number;
}

RepositoryFile fileFrom(const QJsonObject& entry)
{
    RepositoryFile file;
    file.path = entry.value(QLatin1String("rfilename")).toString();
    // Comes first because the later messages quote the name. An entry without a name, or one that
    // is no object, has an empty path and ends here too.
    if (!PathRules::isSafeRelativePath(file.path)) {
        throw HubError(HubError::Kind::unsafeFileName,
                       QStringLiteral("The model hub listed the file name “%1”, which is not allowed.").arg(file.path),
                       {.subject = {.file = file.path}});
    }
    // A missing "lfs", or one that is no object, gives an empty object, and the entry counts as an
    // ordinary file.
    const QJsonObject lfs = entry.value(QLatin1String("lfs")).toObject();
    const QJsonValue size = lfs.isEmpty() ? entry.value(QLatin1String("size")) : lfs.value(QLatin1String("size"));
    if (!isByteCount(size))
        invalid(QStringLiteral("no usable size for %1").arg(file.path));
    file.size = qint64(size.toDouble());
    file.blobId = entry.value(QLatin1String("blobId")).toString();
    file.sha256 = lfs.value(QLatin1String("sha256")).toString();
    // Each file needs the checksum of its own sort: 64 digits of SHA-256 with "lfs", a 40-digit
    // blob id without. The blob id of an "lfs" file is kept unchecked.
    if (!lfs.isEmpty() && !PathRules::isHexDigest(file.sha256, 64))
        invalid(QStringLiteral("no SHA-256 for %1").arg(file.path));
    if (lfs.isEmpty() && !PathRules::isHexDigest(file.blobId, 40))
        invalid(QStringLiteral("no blob id for %1").arg(file.path));
    return file;
}

} // namespace

RepositoryListing RepositoryListing::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse failure leaves a null document, so this one test covers broken JSON as well as a
    // top-level array.
    if (!document.isObject())
        invalid(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    RepositoryListing listing;
    listing.commit = root.value(QLatin1String("sha")).toString();
    if (!PathRules::isCommitHash(listing.commit))
        invalid(QStringLiteral("no commit"));
    // A missing "siblings" reads as an empty array and gives a listing without files, not an
    // error.
    for (const QJsonValue& entry : root.value(QLatin1String("siblings")).toArray())
        listing.files.append(fileFrom(entry.toObject()));
    return listing;
}

// Compares whole paths, case included, and returns the first match. The pointer leads into files,
// so it holds only while the listing lives and its list is unchanged.
const RepositoryFile* RepositoryListing::find(const QString& path) const
{
    for (const RepositoryFile& file : files) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

} // namespace ModelHub
