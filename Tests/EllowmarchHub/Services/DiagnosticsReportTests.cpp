/*
 * Tests DiagnosticsReport in its stages: collect() gathers settings, folders, permissions, machine
 * data and log entries into a Snapshot, format() turns a Snapshot into text, and
 * exportWithSavePanel() writes such a report to the file the user picks. collect() is given
 * nothing but the time, so the fixtures must first put their fakes, shared objects and environment
 * variables in place. The whole text is compared once with nothing stored; the other tests look at
 * single fields or lines. Texts from the history must not appear in a report, only their number.
 */
#include "EllowmarchHub/Services/DiagnosticsReport.h"

#include "Base/BuildInfo.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Testing/FakeAlerts.h"
#include "Platform/Testing/FakeComputeRuntime.h"
#include "Platform/Testing/FakeFileViewer.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Platform/Testing/FakeSavePanel.h"
#include "Platform/Testing/FakeSystemInfo.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A variable of the process environment set for the test's lifetime.
class ScopedEnvironment {
public:
    // The old value and whether there was one are read in the initializers, which run before the
    // body overwrites the variable.
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), previous_(qgetenv(name)), hadValue_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    // Unsets a variable that did not exist before. Writing back an empty value would leave it set,
    // which programs can tell apart.
    ~ScopedEnvironment()
    {
        if (hadValue_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    QByteArray previous_;
    // Needed beside previous_, because qgetenv() returns an empty array both for an unset variable
    // and for an empty one.
    bool hadValue_;
};

// Surrounds collect() with a temporary folder, redirected environment variables and fakes. The
// order of the members matters: folder_ comes first because the variables, settings and history
// take their paths from it, and as members die in reverse order it is also removed last.
class DiagnosticsReportTest : public testing::Test {
protected:
    DiagnosticsReportTest()
    {
        UserDefaults::setStandard(&defaults_);
        HistoryManager::setShared(&history_);
        PreferredLanguages::setOverride(QStringList{"en-GB", "de-DE", "fr-FR", "it", "es", "nl"});
        // The status manager is shared by the whole process and would otherwise still hold the
        // state that an earlier test gave it.
        ModelStatusManager::shared().update(InferenceStatus::uninitialized());
        DefaultTriggerKey::setShared(&defaultTriggerKey_);
    }
    // Withdraws the shared pointers while the members they point at are still alive; those are
    // destroyed only after this body.
    ~DiagnosticsReportTest() override
    {
        DefaultTriggerKey::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        HistoryManager::setShared(nullptr);
        UserDefaults::setStandard(nullptr);
    }

    // Built from the engine's own path functions, so that a test creates model folders in the
    // place where collect() looks for them.
    QString speechModelsFolder() const
    {
        return WhisperEngine::modelsDirectory() + "/models/" + WhisperEngine::speechModelRepository;
    }

    // Makes an entry that passes the report's filter for subsystem and process, so that a test
    // using it decides by time and level alone whether it is listed.
    static LogEntry logEntry(const QDateTime& time, LogLevel level, const QString& message)
    {
        return {
            time,   level, QString::fromUtf8(BuildInfo::bundleIdentifier), "Engine", QCoreApplication::applicationPid(),
            message};
    }

    QTemporaryDir folder_;
    ScopedEnvironment dataHome_{"XDG_DATA_HOME", folder_.filePath("data")};
    ScopedEnvironment hubCache_{"HF_HUB_CACHE", folder_.filePath("hub")};
    ScopedEnvironment configHome_{"XDG_CONFIG_HOME", folder_.filePath("config")};
    InMemoryLogStore log_;
    UserDefaults defaults_{folder_.filePath("settings.json")};
    HistoryManager history_{folder_.filePath("history.json")};
    FakeSystemInfo system_;
    FakeKeyboardAccess keyboardAccess_;
    FakeKeyboardLayout keyboardLayout_;
    // As on X11: with nothing stored, right Option is the dictation key.
    DefaultTriggerKey defaultTriggerKey_{false, keyboardLayout_};
    FakeMicrophoneAccess microphone_;
    FakeComputeRuntime computeRuntime_;
    // A fixed time in UTC, so the time stamps in the expected texts can be written out as
    // constants.
    const QDateTime now_ = QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9), Qt::UTC);
};

TEST_F(DiagnosticsReportTest, WithNothingStoredEveryLineStandsInOrderWithItsFallback)
{
    system_.setHardwareModel(std::nullopt);
    system_.setProcessorName(std::nullopt);
    // 16.5 GiB, which the report gives as "16 GB": the half is not rounded up.
    system_.setPhysicalMemoryBytes((16ULL << 30) + (512ULL << 20));
    keyboardAccess_.trusted = false;

    const QString report = DiagnosticsReport::format(DiagnosticsReport::collect(now_));

    const QString statusLabel = ModelStatusManager::shared().shortStatusLabel();
    // The label is put into the expected lines below, so an empty one would match itself and go
    // unnoticed without this check.
    EXPECT_FALSE(statusLabel.isEmpty());
    const QString version = QString::fromUtf8(BuildInfo::version);
    const QString build = QString::fromUtf8(BuildInfo::buildNumber);
    // Six preferred languages are set but five are listed, so "nl" is missing, and "en-GB" gives
    // "en" as the interface language. An empty build number is written as "-".
    const QStringList expected{
        "Ellowmarch Diagnostics",
        "Generated: 2026-03-02T14:05:09Z",
        "Contains no dictated text and no history content.",
        "",
        "== App",
        "Version: " + version + " (" + (build.isEmpty() ? "-" : build) + ")",
        "",
        "== System",
        "OS: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64",
        "Computer: unknown, unknown, 16 GB",
        "Interface language: en",
        "Preferred languages: en-GB, de-DE, fr-FR, it, es",
        "",
        "== Speech",
        "Dictation language: auto (default)",
        "Whisper model: default",
        "Downloaded Whisper models: none",
        "Speech model status: " + statusLabel,
        "AI model downloaded: no",
        "AI CPU kernels available: yes",
        "AI polish enabled: no",
        "Live translation enabled: no",
        "",
        "== Keys and permissions",
        "Dictation key: rightOption",
        "Scratchpad shortcut: " + CustomShortcutModel::defaultScratchpad().displayLabel(),
        "Accessibility: not granted",
        "Microphone: not asked yet",
        "",
        "== Usage",
        "History entries: 0",
        "",
        "== Recent errors (since app start)",
        "none",
        "",
    };
    // Comparing the split text as a whole checks order and completeness at once. The final line
    // feed shows up as the last, empty element.
    EXPECT_EQ(report.split('\n'), expected);
}

TEST_F(DiagnosticsReportTest, ReadsTheStoredSettingsTheMachineAndTheFoldersAsTheyAre)
{
    defaults_.setString(SettingsKeys::language, "de");
    defaults_.setString(SettingsKeys::whisperModel, "small");
    defaults_.setString(SettingsKeys::triggerKey, "rightOption");
    defaults_.setBool(SettingsKeys::smartRewrite, true);
    defaults_.setBool(SettingsKeys::translateMode, true);
    // The names are out of order on purpose and one starts with a dot. The list must come back
    // sorted and without ".partial": base, largeV3Turbo, small.
    for (const char* name : {"small", "base", ".partial", "largeV3Turbo"})
        QDir().mkpath(speechModelsFolder() + "/" + QString::fromUtf8(name));
    // The folder is empty, and its presence in the redirected hub cache is enough for the AI model
    // to count as downloaded.
    QDir().mkpath(folder_.filePath("hub/models--mlx-community--Qwen3-1.7B-4bit"));
    ModelStatusManager::shared().update(InferenceStatus::ready("Whisper Small"));
    microphone_.setAuthorization(MicrophoneAuthorization::granted);
    history_.add("eins", "eins", "Notes", false, 1.0);
    history_.add("zwei", "zwei", "Notes", false, 1.0);
    // The region is dropped for the interface language, which becomes "de", but kept in the list
    // of preferred languages.
    PreferredLanguages::setOverride(QStringList{"de-CH"});

    const DiagnosticsReport::Snapshot snapshot = DiagnosticsReport::collect(now_);

    EXPECT_EQ(snapshot.interfaceLanguage, "de");
    EXPECT_EQ(snapshot.preferredLanguages, QStringList{"de-CH"});
    EXPECT_EQ(snapshot.dictationLanguage, "de");
    EXPECT_EQ(snapshot.whisperModel, "small");
    EXPECT_EQ(snapshot.downloadedWhisperModels, (QStringList{"base", "largeV3Turbo", "small"}));
    // The model name passed along with the status does not appear here.
    EXPECT_EQ(snapshot.speechModelStatus, "ready");
    EXPECT_TRUE(snapshot.aiModelDownloaded);
    EXPECT_EQ(snapshot.triggerKey, "rightOption");
    EXPECT_TRUE(snapshot.aiPolishEnabled);
    EXPECT_TRUE(snapshot.liveTranslationEnabled);
    EXPECT_TRUE(snapshot.accessibilityGranted);
    EXPECT_EQ(snapshot.microphoneStatus, "granted");
    EXPECT_EQ(snapshot.historyEntryCount, 2);
    // The machine's values are not set in this test; they are what FakeSystemInfo reports by
    // default.
    EXPECT_EQ(snapshot.macModel, "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(snapshot.chip, "13th Gen Intel(R) Core(TM) i7-1365U");
    EXPECT_EQ(snapshot.memoryGB, 16u);

    const QString report = DiagnosticsReport::format(snapshot);
    EXPECT_TRUE(report.contains("\nDownloaded Whisper models: base, largeV3Turbo, small\n"));
    EXPECT_TRUE(report.contains("\nComputer: ThinkPad X1 Carbon Gen 11, 13th Gen Intel(R) Core(TM) i7-1365U, 16 GB\n"));
    // "eins" is the text of a history entry. The report may count the entry but not quote it.
    EXPECT_FALSE(report.contains("eins"));
}

TEST_F(DiagnosticsReportTest, MicrophoneAuthorizationIsWrittenInWords)
{
    const std::pair<MicrophoneAuthorization, QString> cases[] = {
        {MicrophoneAuthorization::undetermined, "not asked yet"},
        {MicrophoneAuthorization::restricted, "restricted"},
        {MicrophoneAuthorization::denied, "denied"},
        {MicrophoneAuthorization::granted, "granted"},
    };
    for (const auto& [authorization, words] : cases) {
        microphone_.setAuthorization(authorization);
        // Collects anew for each case, so the state has to be read at every call and not
        // remembered from the first.
        EXPECT_EQ(DiagnosticsReport::collect(now_).microphoneStatus, words);
    }
}

TEST_F(DiagnosticsReportTest, RecentErrorsAreTheNewestSixtyOfThisProcessFromTheLastDay)
{
    const QString subsystem = QString::fromUtf8(BuildInfo::bundleIdentifier);
    const qint64 process = QCoreApplication::applicationPid();
    // One second beyond the 24 hours that the report looks back.
    log_.write(logEntry(now_.addSecs(-24 * 60 * 60 - 1), LogLevel::error, "too old"));
    // Seventy entries, ten seconds apart, starting an hour before now_. Errors and faults
    // alternate, and both count. The four other entries written at each step differ from a listed
    // one in level, subsystem or process, so each tests one part of the filter.
    for (int i = 0; i < 70; ++i) {
        const QDateTime time = now_.addSecs(-3600 + i * 10);
        log_.write(logEntry(time, i % 2 ? LogLevel::fault : LogLevel::error, QString("failure %1").arg(i)));
        log_.write(logEntry(time, LogLevel::info, "info"));
        log_.write(logEntry(time, LogLevel::debug, "debug"));
        log_.write({time, LogLevel::error, "org.other", "Engine", process, "other subsystem"});
        log_.write({time, LogLevel::error, subsystem, "Engine", process + 1, "other process"});
    }

    const QStringList errors = DiagnosticsReport::collect(now_).recentErrors;

    ASSERT_EQ(errors.size(), 60);
    // Of the 70 failures the oldest ten are dropped, and the rest stay in order of time. Number 10
    // was logged at 13:05:09 plus 100 s, which is 13:06:49, and number 69 at 13:05:09 plus 690 s,
    // which is 13:16:39.
    EXPECT_EQ(errors.front(), "2026-03-02T13:06:49Z [Engine] failure 10");
    EXPECT_EQ(errors.back(), "2026-03-02T13:16:39Z [Engine] failure 69");
    for (qsizetype i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(errors[i].endsWith(QString("failure %1").arg(i + 10))) << errors[i].toStdString();

    // format() works on a Snapshot filled by hand, with no need for collect().
    DiagnosticsReport::Snapshot snapshot;
    snapshot.recentErrors = {"first", "second"};
    EXPECT_TRUE(DiagnosticsReport::format(snapshot).endsWith("== Recent errors (since app start)\nfirst\nsecond\n"));
}

// "none" would claim there were no errors.
TEST_F(DiagnosticsReportTest, ALogThatCannotBeReadIsSaidToBeUnavailable)
{
    // A matching error is in the log, so the line expected below can only come from the failed
    // reading.
    log_.write(logEntry(now_.addSecs(-60), LogLevel::error, "failure"));
    log_.setUnreadable(true);
    const QString report = DiagnosticsReport::format(DiagnosticsReport::collect(now_));
    EXPECT_TRUE(report.endsWith("== Recent errors (since app start)\n(log entries unavailable)\n"))
        << report.toStdString();
}

TEST_F(DiagnosticsReportTest, TheProposedFileNameIsLocalTimeInAFixedForm)
{
    // A default-constructed QLocale is a copy of the current default. It is put back at the end,
    // which is reached even if the check fails, because EXPECT does not leave the test.
    const QLocale previous;
    // This locale writes numbers with Arabic-Indic digits, so a name formatted through the default
    // locale would not match.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // The 59 seconds are cut off and not rounded: 14:05:59 gives 1405.
    const QDateTime date(QDate(2026, 3, 2), QTime(14, 5, 59), Qt::LocalTime);
    EXPECT_EQ(DiagnosticsReport::suggestedFileName(date), "Ellowmarch-Diagnostics-2026-03-02-1405.txt");
    QLocale::setDefault(previous);
}

// Adds what the export needs: a desktop folder inside the temporary folder, and fakes for the save
// panel, the alerts and the file viewer.
class DiagnosticsExportTest : public DiagnosticsReportTest {
protected:
    DiagnosticsExportTest()
    {
        QDir().mkpath(desktop_);
        QDir().mkpath(folder_.filePath("config"));
        // On Linux, Qt looks up the desktop folder in user-dirs.dirs under XDG_CONFIG_HOME. The
        // base fixture has already pointed that variable at this folder, so the panel's starting
        // directory can be compared with desktop_.
        QFile dirs(folder_.filePath("config/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DESKTOP_DIR=\"" + desktop_.toUtf8() + "\"\n");
    }

    const QString desktop_ = folder_.filePath("Schreibtisch");
    FakeSavePanel savePanel_;
    FakeAlerts alerts_;
    FakeFileViewer fileViewer_;
};

TEST_F(DiagnosticsExportTest, SavesTheReportWhereTheUserChoseAndShowsIt)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    // A distinctive text, so that the search for "geheimer" below would find any history content
    // in the written file.
    history_.add("geheimer Text", "geheimer Text", "Notes", false, 1.0);
    const QString path = desktop_ + "/report.txt";
    savePanel_.setAnswer(path);

    DiagnosticsReport::exportWithSavePanel();

    ASSERT_EQ(savePanel_.shown().size(), 1);
    const SavePanel::Options& options = savePanel_.shown().front();
    EXPECT_EQ(options.title, "Diagnose exportieren");
    // The export takes the current time itself, so only the fixed ends of the name can be
    // compared. The same goes for the "Generated: " line of the file.
    EXPECT_TRUE(options.suggestedFileName.startsWith("Ellowmarch-Diagnostics-"));
    EXPECT_TRUE(options.suggestedFileName.endsWith(".txt"));
    EXPECT_EQ(options.directory, desktop_);
    ASSERT_EQ(options.nameFilters.size(), 1);
    EXPECT_TRUE(options.nameFilters.front().contains("*.txt"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(report.startsWith("Ellowmarch Diagnostics\nGenerated: "));
    EXPECT_TRUE(report.contains("\nInterface language: de\n"));
    EXPECT_TRUE(report.contains("\nHistory entries: 1\n"));
    EXPECT_FALSE(report.contains("geheimer"));
    // Nothing was written to the fake log, so the list of errors ends the report with "none".
    EXPECT_TRUE(report.endsWith("none\n"));
    EXPECT_EQ(fileViewer_.selected(), QStringList{path});
    EXPECT_TRUE(alerts_.shown().isEmpty());
}

TEST_F(DiagnosticsExportTest, ACancelledPanelWritesAndShowsNothing)
{
    // No answer was given to the fake panel, which then acts like a cancelled one.
    DiagnosticsReport::exportWithSavePanel();

    EXPECT_EQ(savePanel_.shown().size(), 1);
    // Hidden entries are listed too, so a leftover temporary file would also be noticed.
    EXPECT_EQ(QDir(desktop_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_TRUE(fileViewer_.selected().isEmpty());
    EXPECT_TRUE(alerts_.shown().isEmpty());
}

TEST_F(DiagnosticsExportTest, AFailedWriteShowsTheAlertAndLeavesNoFile)
{
    QFile plainFile(folder_.filePath("plain"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // Three ways for the write to fail: the parent folder does not exist, the parent is a plain
    // file, and the target itself is a folder.
    const QString cases[] = {folder_.filePath("missing/report.txt"), folder_.filePath("plain/report.txt"), desktop_};
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        savePanel_.setAnswer(path);
        // The fake keeps its alerts over all three cases, so each case is checked by the growth of
        // the list and by its last entry.
        const qsizetype alertsBefore = alerts_.shown().size();

        DiagnosticsReport::exportWithSavePanel();

        ASSERT_EQ(alerts_.shown().size(), alertsBefore + 1);
        const Alert& alert = alerts_.shown().back();
        EXPECT_EQ(alert.message, "The diagnostics could not be saved.");
        EXPECT_FALSE(alert.informativeText.isEmpty());
        EXPECT_EQ(alert.style, Alert::Style::informational);
        EXPECT_TRUE(alert.buttons.isEmpty());
        EXPECT_TRUE(fileViewer_.selected().isEmpty());
    }
    // The export must not create a missing parent folder in order to succeed.
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("missing")));
    // desktop_ was the target of the last case. It must still be a folder, and an empty one.
    EXPECT_EQ(QDir(desktop_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

} // namespace
