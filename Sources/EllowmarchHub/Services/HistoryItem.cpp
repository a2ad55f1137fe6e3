/*
 * Creates history records and converts them to and from their JSON form. toJson and fromJson are a
 * pair: they must agree on the key names and on the time encoding, which the two helpers for the
 * 2001 origin keep in one place. fromJson checks every field before it builds anything, so a
 * caller gets a complete record or nothing.
 */
#include "EllowmarchHub/Services/HistoryItem.h"

#include "Base/Text.h"
#include "EllowmarchHub/Services/OrderedJsonObject.h"
#include "EllowmarchHub/Services/UuidText.h"

#include <QJsonObject>
#include <cmath>

namespace {
// 2001-01-01 00:00:00 UTC, the origin of the file's times, in Unix seconds.
constexpr qint64 referenceDate = 978307200;

// The origin is subtracted in whole milliseconds, before the switch to floating point, so nothing
// is lost: 978307201500 ms becomes 1.5.
double secondsSinceReferenceDate(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch() - referenceDate * 1000) / 1000.0;
}

// Nothing for a time so far out that milliseconds no longer convert exactly (beyond
// 30,000 years): such a file was not written by a clock.
std::optional<QDateTime> fromSecondsSinceReferenceDate(const QJsonValue& value)
{
    // 1e12 s are 1e15 ms, below 2^53 (about 9e15), up to which a double holds every whole number.
    constexpr double limit = 1e12;
    const double seconds = value.toDouble();
    if (!value.isDouble() || !(std::abs(seconds) <= limit))
        return std::nullopt;
    // Rounded, not cut off: a decimal fraction times 1000 can land just below the whole
    // millisecond that was saved.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) + referenceDate * 1000, Qt::UTC);
}

std::optional<qint64> integer(const QJsonValue& value)
{
    // toInteger gives its default for anything but a whole number within 64 bits.
    const qint64 number = value.toInteger(0);
    // Two different defaults expose a failed conversion: 1.5 yields 0 and then 1 and is refused,
    // while 7 yields 7 twice. A genuine 0 passes as well.
    if (!value.isDouble() || number != value.toInteger(1))
        return std::nullopt;
    return number;
}
} // namespace

HistoryItem HistoryItem::make(QString text, QString rawText, QString appName, bool isCommandMode,
                              std::optional<double> durationSeconds)
{
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.timestamp = QDateTime::currentDateTimeUtc();
    // Must come before the move below, which may leave text empty.
    item.wordCount = countWords(text);
    item.text = std::move(text);
    item.rawText = std::move(rawText);
    item.appName = std::move(appName);
    item.isCommandMode = isCommandMode;
    item.durationSeconds = durationSeconds;
    return item;
}

qint64 HistoryItem::countWords(const QString& text)
{
    return Text::splitOnWhitespace(text).size();
}

QByteArray HistoryItem::toJson() const
{
    OrderedJsonObject object;
    object.add(QStringLiteral("id"), UuidText::format(id))
        .add(QStringLiteral("timestamp"), secondsSinceReferenceDate(timestamp))
        .add(QStringLiteral("text"), text)
        .add(QStringLiteral("rawText"), rawText)
        .add(QStringLiteral("appName"), appName)
        .add(QStringLiteral("wordCount"), wordCount)
        .add(QStringLiteral("isCommandMode"), isCommandMode);
    // Left out rather than written as null; fromJson takes either form as no duration.
    if (durationSeconds)
        object.add(QStringLiteral("durationSeconds"), *durationSeconds);
    return object.toJson();
}

std::optional<HistoryItem> HistoryItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = UuidText::parse(object.value(QLatin1String("id")));
    const std::optional<QDateTime> timestamp = fromSecondsSinceReferenceDate(object.value(QLatin1String("timestamp")));
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue rawText = object.value(QLatin1String("rawText"));
    const QJsonValue appName = object.value(QLatin1String("appName"));
    // The stored count is taken as it stands and not recounted from the text.
    const std::optional<qint64> wordCount = integer(object.value(QLatin1String("wordCount")));
    const QJsonValue isCommandMode = object.value(QLatin1String("isCommandMode"));
    const QJsonValue duration = object.value(QLatin1String("durationSeconds"));
    // A missing key reads as an undefined value, which is neither string nor bool, so absent and
    // mistyped fields fail the same tests.
    if (!id || !timestamp || !text.isString() || !rawText.isString() || !appName.isString() || !wordCount
        || !isCommandMode.isBool() || !(duration.isUndefined() || duration.isNull() || duration.isDouble()))
        return std::nullopt;
    // Filled by position, so the order must follow the struct's fields. Swapping text, rawText or
    // appName would still compile.
    return HistoryItem{*id,
                       *timestamp,
                       text.toString(),
                       rawText.toString(),
                       appName.toString(),
                       *wordCount,
                       isCommandMode.toBool(),
                       duration.isDouble() ? std::optional<double>(duration.toDouble()) : std::nullopt};
}
