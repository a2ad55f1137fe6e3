/*
 * Keeps typed settings in one JSON object in memory and mirrors it to a file. Each entry is itself
 * an object holding a type name and a value, and typed() accepts it only when the type is the one
 * asked for. The constructor loads the file before the writer exists. From then on a change
 * updates the map under mutex_, queues a save and emits changed() after unlocking, while the
 * writer's thread encodes and writes the file.
 */
#include "Base/UserDefaults.h"

#include "Base/FileLocations.h"
#include "Base/SharedInstance.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {
const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");
} // namespace

UserDefaults::UserDefaults(QString filePath, FileWriter writeFile)
    : logger_(QStringLiteral("UserDefaults")), filePath_(std::move(filePath)), writeFile_(std::move(writeFile))
{
    load();
    // With an empty path there is no writer, and the settings live in memory only.
    if (!filePath_.isEmpty())
        writer_ = std::make_unique<SerialQueue>(QStringLiteral("UserDefaults"));
}

// The writer's last job still reads the values: it goes before they do.
UserDefaults::~UserDefaults()
{
    writer_.reset();
}

QString UserDefaults::standardPath()
{
    return FileLocations::appFolder(FileLocations::config()) + QStringLiteral("/settings.json");
}

UserDefaults& UserDefaults::standard()
{
    return SharedInstance<UserDefaults>::getOrMake([] { return new UserDefaults(standardPath()); });
}

void UserDefaults::setStandard(UserDefaults* defaults)
{
    SharedInstance<UserDefaults>::install(defaults);
}

void UserDefaults::load()
{
    if (filePath_.isEmpty())
        return;
    FileLocations::removeStaleTemporaryFiles(filePath_);
    QFile file(filePath_);
    // A missing file is an ordinary first start: the settings are empty and nothing is logged.
    if (!file.exists())
        return;
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    // Catches a failed open as well as a read that broke off, so partial contents are never
    // parsed.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        setAside(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    // Valid JSON is not enough: a top-level array, for example, is set aside too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        setAside(QStringLiteral("is not a settings file (%1)").arg(error.errorString()));
        return;
    }
    values_ = document.object();
}

// The settings start empty, but the file is kept: moved aside, or, when even that fails,
// never written over in this run.
void UserDefaults::setAside(const QString& reason)
{
    movedAside_ = FileLocations::moveAside(filePath_);
    if (!movedAside_.isEmpty()) {
        logger_.error(QStringLiteral("The settings file %1 %2; it was moved to %3 and the settings start empty"),
                      {filePath_, LogArgument::visible(reason), movedAside_});
        return;
    }
    // Makes scheduleSaveLocked() return early, while setters and getters go on working in memory.
    savingBlocked_ = true;
    logger_.error(QStringLiteral("The settings file %1 %2 and cannot be moved aside; changes are kept until the "
                                 "program ends and never saved over it"),
                  {filePath_, LogArgument::visible(reason)});
}

// Call with mutex_ held. At most one save waits in the queue, so ten changes made before it starts
// lead to a single write.
void UserDefaults::scheduleSaveLocked()
{
    if (!writer_ || savingBlocked_ || saveQueued_)
        return;
    saveQueued_ = true;
    writer_->async([this] { savePending(); });
}

// Every save writes all values as they are when it starts, so a failed one is made good by the
// next change. The copy shares the values with the map the callers change; it is encoded here,
// outside the lock.
void UserDefaults::savePending()
{
    QJsonObject values;
    {
        QMutexLocker lock(&mutex_);
        values = values_;
        // Cleared in the same locked step as the copy. A change made during the write then queues
        // another save; clearing the flag after the write would leave that change unsaved.
        saveQueued_ = false;
    }
    QString error;
    if (!writeFile_(filePath_, QJsonDocument(values).toJson(QJsonDocument::Indented), &error))
        logger_.error(QStringLiteral("The settings could not be saved to %1 (%2); the next change tries again"),
                      {filePath_, LogArgument::visible(error)});
}

// Returns once the queued saves have run, whether or not they succeeded; without a writer it
// returns at once.
void UserDefaults::waitForPendingWrites()
{
    if (writer_)
        writer_->waitUntilIdle();
}

std::optional<QJsonValue> UserDefaults::typed(const QString& key, const QString& type) const
{
    QMutexLocker lock(&mutex_);
    // A missing key or an entry that is not an object gives an empty object here, which then fails
    // the type check.
    const QJsonObject entry = values_.value(key).toObject();
    if (entry.value(typeKey).toString() != type)
        return std::nullopt;
    return entry.value(valueKey);
}

void UserDefaults::store(const QString& key, const QString& type, const QJsonValue& value)
{
    {
        QMutexLocker lock(&mutex_);
        values_.insert(key, QJsonObject{{typeKey, type}, {valueKey, value}});
        scheduleSaveLocked();
    }
    // Emitted after unlocking, so a directly connected slot does not run while this call holds
    // mutex_. The signal is sent even when the new value equals the old one.
    emit changed(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto value = typed(key, QStringLiteral("bool"));
    return value ? std::optional(value->toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    // Stored as a string: JSON numbers are doubles and would lose large integers.
    const auto value = typed(key, QStringLiteral("integer"));
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toString().toLongLong(&ok);
    // Text that is not a whole number within the range of qint64 counts as no value.
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    if (const auto value = typed(key, QStringLiteral("double")))
        return value->toDouble();
    // A stored integer 3 reads as 3.0 here. The reverse does not hold: integer() finds nothing
    // under a key stored as a double.
    if (const auto number = integer(key))
        return static_cast<double>(*number);
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const auto value = typed(key, QStringLiteral("string"));
    return value ? std::optional(value->toString()) : std::nullopt;
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const auto value = typed(key, QStringLiteral("stringList"));
    if (!value)
        return std::nullopt;
    QStringList list;
    // An item that is not a string becomes an empty string, so the list keeps its length.
    for (const QJsonValue& item : value->toArray())
        list << item.toString();
    return list;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const auto value = typed(key, QStringLiteral("data"));
    if (!value)
        return std::nullopt;
    return QByteArray::fromBase64(value->toString().toLatin1());
}

bool UserDefaults::contains(const QString& key) const
{
    // Looks at the key alone, so it can be true where a getter of another type returns nothing.
    QMutexLocker lock(&mutex_);
    return values_.contains(key);
}

void UserDefaults::setBool(const QString& key, bool value)
{
    store(key, QStringLiteral("bool"), value);
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    // As text, 9007199254740993 comes back exactly; as a double it would turn into
    // 9007199254740992.
    store(key, QStringLiteral("integer"), QString::number(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    // JSON has no NaN or infinity; such a value would not survive the file.
    store(key, QStringLiteral("double"), std::isfinite(value) ? value : 0.0);
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, QStringLiteral("string"), value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    store(key, QStringLiteral("stringList"), QJsonArray::fromStringList(value));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    // JSON strings hold text, not raw bytes. Base64 is pure ASCII, so the Latin-1 conversions here
    // and in data() lose nothing.
    store(key, QStringLiteral("data"), QString::fromLatin1(value.toBase64()));
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&mutex_);
        // Removing an absent key queues no save and emits no signal.
        if (!values_.contains(key))
            return;
        values_.remove(key);
        scheduleSaveLocked();
    }
    emit changed(key);
}

QString UserDefaults::movedAsidePath() const
{
    // Empty when no file was set aside, and also when moving it failed.
    return movedAside_;
}
