/*
 * Gathers the state of the program and the computer into a snapshot, turns it into plain text and
 * lets the user save that to a file. collect does all the reading; format works from the snapshot
 * alone, so its output can be checked with a snapshot filled in by hand. exportWithSavePanel runs
 * both, asks for a path, writes the file and then shows it in the file viewer. Values that are
 * missing are replaced by a word such as "unknown" or "default", so their lines are not left
 * blank.
 */
#include "EllowmarchHub/Services/DiagnosticsReport.h"

#include "Base/BuildInfo.h"
#include "Base/FileLocations.h"
#include "Base/PreferredLanguages.h"
#include "Base/UnifiedLog.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "LocalInference/LanguageModelConfiguration.h"
#include "LocalInference/LocalLanguageModelRuntime.h"
#include "LocalInference/MLXRuntimeCheck.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Alerts.h"
#include "Platform/FileViewer.h"
#include "Platform/MicrophoneAccess.h"
#include "Platform/SavePanel.h"
#include "Platform/SystemInfo.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

namespace DiagnosticsReport {

namespace {

// Counts log entries, not printed lines: a message with line breaks of its own takes up more than
// one line of the report.
constexpr int maximumErrorLines = 60;
constexpr qint64 errorWindowSeconds = 24 * 60 * 60;
constexpr qsizetype maximumPreferredLanguages = 5;

// 2026-03-02T14:05:09Z
QString internetDateTime(const QDateTime& time)
{
    // The conversion comes first because Qt::ISODate writes the closing Z only for a UTC time; a
    // local time would carry no offset at all. Milliseconds are dropped.
    return time.toUTC().toString(Qt::ISODate);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// A null pointer gives the fallback as well, since fromUtf8 turns it into an empty string.
QString nonEmptyOr(const char* text, const QString& fallback)
{
    const QString value = QString::fromUtf8(text);
    return value.isEmpty() ? fallback : value;
}

QString microphoneStatus(MicrophoneAuthorization authorization)
{
    // There is no default case, so a compiler can warn when an enumerator is added without a text.
    // The return below serves values outside the enumeration.
    switch (authorization) {
    case MicrophoneAuthorization::undetermined: return QStringLiteral("not asked yet");
    case MicrophoneAuthorization::restricted: return QStringLiteral("restricted");
    case MicrophoneAuthorization::denied: return QStringLiteral("denied");
    case MicrophoneAuthorization::granted: return QStringLiteral("granted");
    }
    return QStringLiteral("unknown");
}

// The variant folders of the speech-model repository, without hidden entries, in code-unit
// order; empty when the folder is missing or unreadable.
QStringList downloadedWhisperModels()
{
    const QDir folder(WhisperEngine::modelsDirectory() + QLatin1String("/models/")
                      + WhisperEngine::speechModelRepository);
    QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    // QDir leaves out hidden entries by the platform's rule, which on Windows is a file attribute
    // and not a leading dot, so dot names are removed by hand.
    names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
    // Compares code units, so the order does not depend on the user's language: "B" comes before
    // "a".
    std::sort(names.begin(), names.end());
    return names;
}

QStringList recentErrorLogLines(const QDateTime& now)
{
    LogQuery query;
    query.subsystem = QString::fromUtf8(BuildInfo::bundleIdentifier);
    // Entries of earlier runs are left out. A program started two hours ago reports at most those
    // two hours, although the time window is a whole day.
    query.processId = QCoreApplication::applicationPid();
    query.levels = {LogLevel::error, LogLevel::fault};
    query.since = now.addSecs(-errorWindowSeconds);
    query.limit = maximumErrorLines;
    const std::optional<std::vector<LogEntry>> entries = UnifiedLog::shared().read(query);
    // A log that could not be read is kept apart from one without errors: this line goes into the
    // report, where an empty list would be printed as "none".
    if (!entries)
        return {QStringLiteral("(log entries unavailable)")};
    // An entry becomes, for example, "2026-03-02T14:05:09Z [audio] Device lost".
    QStringList lines;
    for (const LogEntry& entry : *entries)
        lines.append(internetDateTime(entry.time) + QLatin1String(" [") + entry.category + QLatin1String("] ")
                     + entry.message);
    return lines;
}

// The first of the user's desktop folders that exists; empty for the panel's own choice.
QString desktopFolder()
{
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::DesktopLocation)) {
        // Qt may name folders that do not exist, so each candidate is tested before it is offered.
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

void showSaveFailure(const QString& error)
{
    Alert alert;
    alert.message = EllowmarchL10n::tr(QStringLiteral("The diagnostics could not be saved."),
                                       QStringLiteral("Die Diagnose konnte nicht gespeichert werden."));
    alert.informativeText = error;
    Alerts::shared().runModal(alert);
}

} // namespace

// The given time is both the report's date and the point the error window is counted back from, so
// the two agree.
Snapshot collect(const QDateTime& now)
{
    UserDefaults& defaults = UserDefaults::standard();
    SystemInfo& system = SystemInfo::shared();
    const ModelStatusManager& modelStatus = ModelStatusManager::shared();

    Snapshot snapshot;
    snapshot.generatedAt = now;
    snapshot.appVersion = nonEmptyOr(BuildInfo::version, QStringLiteral("development"));
    snapshot.appBuild = nonEmptyOr(BuildInfo::buildNumber, QStringLiteral("-"));
    snapshot.macOSVersion = system.operatingSystemVersion();
    snapshot.macModel = system.hardwareModel().value_or(QStringLiteral("unknown"));
    snapshot.chip = system.processorName().value_or(QStringLiteral("unknown"));
    // Shifting by 30 bits divides by 1,073,741,824 and rounds down: 17,179,869,184 bytes give 16,
    // one byte less gives 15.
    snapshot.memoryGB = system.physicalMemoryBytes() >> 30;
    snapshot.interfaceLanguage = EllowmarchL10n::isGerman() ? QStringLiteral("de") : QStringLiteral("en");
    // A shorter list is taken whole; mid does not need five entries.
    snapshot.preferredLanguages = PreferredLanguages::current().mid(0, maximumPreferredLanguages);
    // The replacement texts here and below mark a setting that was never stored, so the reader can
    // tell it from one the user chose.
    snapshot.dictationLanguage = defaults.string(SettingsKeys::language).value_or(QStringLiteral("auto (default)"));
    snapshot.whisperModel = defaults.string(SettingsKeys::whisperModel).value_or(QStringLiteral("default"));
    snapshot.downloadedWhisperModels = downloadedWhisperModels();
    snapshot.speechModelStatus = modelStatus.isReady() ? QStringLiteral("ready") : modelStatus.shortStatusLabel();
    const QString languageModelFolder = LocalLanguageModelRuntime::cacheFolder(LanguageModelConfiguration::qwen3());
    // Tells only that the folder exists, not that the model in it is complete. An empty folder
    // path counts as not downloaded.
    snapshot.aiModelDownloaded = !languageModelFolder.isEmpty() && QFileInfo::exists(languageModelFolder);
    // format prints this value as "AI CPU kernels available", so look for that label and not for
    // the field's name.
    snapshot.aiGPULibraryAvailable = MLXRuntimeCheck::isGPULibraryAvailable();
    snapshot.triggerKey = DefaultTriggerKey::shared().selectedRawValue(defaults);
    snapshot.scratchpadShortcut = CustomShortcutModel::loadCurrent(defaults).displayLabel();
    snapshot.aiPolishEnabled = defaults.boolValue(SettingsKeys::smartRewrite).value_or(false);
    snapshot.liveTranslationEnabled = defaults.boolValue(SettingsKeys::translateMode).value_or(false);
    snapshot.accessibilityGranted = ShortcutManager::checkAccessibilityPermissions(false);
    snapshot.microphoneStatus = microphoneStatus(MicrophoneAccess::shared().authorization());
    // Only the number of items goes into the snapshot, none of their content.
    snapshot.historyEntryCount = qint64(HistoryManager::shared().allItems().size());
    snapshot.recentErrors = recentErrorLogLines(now);
    return snapshot;
}

QString format(const Snapshot& snapshot)
{
    // An empty list would join to nothing and leave the label bare, so it is spelled out as
    // "none".
    const QString downloadedModels = snapshot.downloadedWhisperModels.isEmpty()
                                         ? QStringLiteral("none")
                                         : snapshot.downloadedWhisperModels.join(QLatin1String(", "));
    // One entry per line of the report; an empty QString gives the blank line between sections. In
    // the computer line the memory size needs a second arg call, because the form with several
    // arguments takes only strings: the first call fills %1 and %2, the second %3.
    QStringList lines{
        QStringLiteral("Ellowmarch Diagnostics"),
        QStringLiteral("Generated: ") + internetDateTime(snapshot.generatedAt),
        QStringLiteral("Contains no dictated text and no history content."),
        QString(),
        QStringLiteral("== App"),
        QStringLiteral("Version: %1 (%2)").arg(snapshot.appVersion, snapshot.appBuild),
        QString(),
        QStringLiteral("== System"),
        QStringLiteral("OS: ") + snapshot.macOSVersion,
        QStringLiteral("Computer: %1, %2, %3 GB").arg(snapshot.macModel, snapshot.chip).arg(snapshot.memoryGB),
        QStringLiteral("Interface language: ") + snapshot.interfaceLanguage,
        QStringLiteral("Preferred languages: ") + snapshot.preferredLanguages.join(QLatin1String(", ")),
        QString(),
        QStringLiteral("== Speech"),
        QStringLiteral("Dictation language: ") + snapshot.dictationLanguage,
        QStringLiteral("Whisper model: ") + snapshot.whisperModel,
        QStringLiteral("Downloaded Whisper models: ") + downloadedModels,
        QStringLiteral("Speech model status: ") + snapshot.speechModelStatus,
        QStringLiteral("AI model downloaded: ") + yesNo(snapshot.aiModelDownloaded),
        QStringLiteral("AI CPU kernels available: ") + yesNo(snapshot.aiGPULibraryAvailable),
        QStringLiteral("AI polish enabled: ") + yesNo(snapshot.aiPolishEnabled),
        QStringLiteral("Live translation enabled: ") + yesNo(snapshot.liveTranslationEnabled),
        QString(),
        QStringLiteral("== Keys and permissions"),
        QStringLiteral("Dictation key: ") + snapshot.triggerKey,
        QStringLiteral("Scratchpad shortcut: ") + snapshot.scratchpadShortcut,
        QStringLiteral("Accessibility: ")
            + (snapshot.accessibilityGranted ? QStringLiteral("granted") : QStringLiteral("not granted")),
        QStringLiteral("Microphone: ") + snapshot.microphoneStatus,
        QString(),
        QStringLiteral("== Usage"),
        QStringLiteral("History entries: ") + QString::number(snapshot.historyEntryCount),
        QString(),
        QStringLiteral("== Recent errors (since app start)"),
    };
    if (snapshot.recentErrors.isEmpty())
        lines.append(QStringLiteral("none"));
    else
        lines += snapshot.recentErrors;
    // join puts newlines only between the lines; the added one ends the last.
    return lines.join(u'\n') + u'\n';
}

QString suggestedFileName(const QDateTime& date)
{
    // 14:05 local time on 2 March 2026 gives "Ellowmarch-Diagnostics-2026-03-02-1405.txt". The
    // time has no colon, which Windows does not allow in file names.
    return QStringLiteral("Ellowmarch-Diagnostics-%1.txt")
        .arg(QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmm")));
}

void exportWithSavePanel()
{
    // Collected before the panel opens, so the report shows the state at the time of the request,
    // however long the user takes to choose a file.
    const QString report = format(collect(QDateTime::currentDateTimeUtc()));

    SavePanel::Options options;
    options.title = EllowmarchL10n::tr(QStringLiteral("Export Diagnostics"), QStringLiteral("Diagnose exportieren"));
    options.suggestedFileName = suggestedFileName(QDateTime::currentDateTime());
    options.directory = desktopFolder();
    options.nameFilters = {
        EllowmarchL10n::tr(QStringLiteral("Plain text (*.txt)"), QStringLiteral("Reiner Text (*.txt)"))};
    const std::optional<QString> path = SavePanel::shared().run(options);
    // A cancelled panel and an empty path both end the export without a message.
    if (!path || path->isEmpty())
        return;

    QString error;
    if (!FileLocations::writeFileAtomically(*path, report.toUtf8(), &error)) {
        showSaveFailure(error);
        // Leaves before the file viewer is asked to select a file that was not written.
        return;
    }
    FileViewer::shared().selectFile(*path);
}

} // namespace DiagnosticsReport
