/*
 * Turns an RSS document into AppcastItem values and picks the one to offer as an update. One
 * QXmlStreamReader is passed down from read through readChannel to readItem, and each level must
 * leave it at the end of the element it was given, or the loop above loses its place. Unusable
 * items are dropped quietly, while errors in the document stay in the reader until read turns them
 * into an exception.
 */
#include "SoftwareUpdate/Appcast.h"

#include "SoftwareUpdate/ReleaseNotes.h"
#include "SoftwareUpdate/UpdateError.h"
#include "SoftwareUpdate/VersionOrder.h"

#include <QXmlStreamReader>

namespace SoftwareUpdate::Appcast {

namespace {

using namespace Qt::StringLiterals;

// XML namespaces are matched as exact strings, so the prefix a feed binds to this one does not
// matter.
constexpr QLatin1StringView sparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle"_L1;

QString sparkleAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    return attributes.value(sparkleNamespace, name).toString().trimmed();
}

// Fills the download fields from <enclosure>; versions given as elements of the item win
// over those given as its attributes.
void readEnclosure(const QXmlStreamAttributes& attributes, AppcastItem& item)
{
    // Strict parsing leaves a malformed address invalid, which makes readItem drop the item.
    item.downloadUrl = QUrl(attributes.value("url"_L1).toString().trimmed(), QUrl::StrictMode);
    bool numeric = false;
    const qint64 length = attributes.value("length"_L1).toLongLong(&numeric);
    // A missing, non-numeric or negative length, such as -5, becomes 0, the value for unknown.
    item.length = numeric && length > 0 ? length : 0;
    item.edSignature = sparkleAttribute(attributes, "edSignature"_L1);
    item.operatingSystem = sparkleAttribute(attributes, "os"_L1);
    // An element read before the enclosure has already filled the field, and one read after it
    // overwrites the attribute's value, so a feed may put them in either order.
    if (item.version.isEmpty())
        item.version = sparkleAttribute(attributes, "version"_L1);
    if (item.displayVersion.isEmpty())
        item.displayVersion = sparkleAttribute(attributes, "shortVersionString"_L1);
}

QString readReleaseNotes(QXmlStreamReader& xml)
{
    // The attribute has to be read first, because readElementText moves the reader past the start
    // tag.
    const bool plain = xml.attributes().value(sparkleNamespace, "format"_L1) == u"plain-text";
    const QString notes = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    return plain ? notes.trimmed() : ReleaseNotes::plainText(notes);
}

std::optional<AppcastItem> readItem(QXmlStreamReader& xml)
{
    AppcastItem item;
    // Each branch consumes its element to the end; otherwise the next call would step into that
    // element's children.
    while (xml.readNextStartElement()) {
        const bool sparkle = xml.namespaceUri() == sparkleNamespace;
        const QStringView name = xml.name();
        if (!sparkle && name == u"title")
            item.title = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (!sparkle && name == u"description")
            item.releaseNotes = readReleaseNotes(xml);
        else if (!sparkle && name == u"enclosure") {
            readEnclosure(xml.attributes(), item);
            xml.skipCurrentElement();
        } else if (sparkle && name == u"version")
            item.version = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (sparkle && name == u"shortVersionString")
            item.displayVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (sparkle && name == u"channel")
            item.channel = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    if (item.version.isEmpty() || !item.downloadUrl.isValid() || item.downloadUrl.isRelative())
        return std::nullopt;
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;
    return item;
}

void readChannel(QXmlStreamReader& xml, std::vector<AppcastItem>& items)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != u"item") {
            xml.skipCurrentElement();
        } else if (auto item = readItem(xml)) {
            items.push_back(std::move(*item));
        }
    }
}

// Reads up to the root element. A feed has no use for a document type declaration, and its
// entities could expand a small feed into gigabytes: Qt limits each entity, not their sum.
bool readProlog(QXmlStreamReader& xml)
{
    // An early end or a syntax error also returns false, and the error stays in the reader for
    // read to report.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            xml.raiseError(QStringLiteral("the feed declares a document type, which a feed never needs"));
            return false;
        case QXmlStreamReader::StartElement: return true;
        default: break;
        }
    }
    return false;
}

} // namespace

std::vector<AppcastItem> read(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    std::vector<AppcastItem> items;
    if (readProlog(xml)) {
        // Once an error is raised the reader yields no further elements, so the loop below ends at
        // once.
        if (xml.name() != u"rss")
            xml.raiseError(QStringLiteral("the document is not an RSS feed"));
        while (xml.readNextStartElement()) {
            if (xml.name() == u"channel")
                readChannel(xml, items);
            else
                xml.skipCurrentElement();
        }
    }
    // Reading on past the root element brings out malformed content that follows it.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        throw UpdateError(UpdateError::Kind::feedMalformed, QStringLiteral("line %1, column %2: %3")
                                                                .arg(xml.lineNumber())
                                                                .arg(xml.columnNumber())
                                                                .arg(xml.errorString()));
    }
    return items;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const QString& runningVersion)
{
    // Points into items, so the choice is copied out on return.
    const AppcastItem* newest = nullptr;
    for (const AppcastItem& item : items) {
        const bool forThisSystem =
            item.operatingSystem.isEmpty() || item.operatingSystem.compare(u"linux", Qt::CaseInsensitive) == 0;
        if (!forThisSystem || !item.channel.isEmpty())
            continue;
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    // The running version is compared after the choice. If 5 is running and the items rank as 4
    // and 5, the newest is 5, the comparison gives 0 and nothing is offered.
    if (!newest || compareVersions(newest->version, runningVersion) <= 0)
        return std::nullopt;
    return *newest;
}

} // namespace SoftwareUpdate::Appcast
