#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The plain-text support report the user saves as a file: version, machine, languages,
// speech and language-model state, keys and permissions, history size and the program's
// recent error entries. It holds no dictated text and no history content, and is written in
// English whatever the interface language. Main thread only; every call gathers afresh.
namespace DiagnosticsReport {

struct Snapshot {
    QDateTime generatedAt;
    QString appVersion;
    QString appBuild;
    QString macOSVersion;
    QString macModel;
    QString chip;
    quint64 memoryGB = 0;
    QString interfaceLanguage;
    QStringList preferredLanguages;
    QString dictationLanguage;
    QString whisperModel;
    QStringList downloadedWhisperModels;
    QString speechModelStatus;
    bool aiModelDownloaded = false;
    bool aiGPULibraryAvailable = false;
    QString triggerKey;
    QString scratchpadShortcut;
    bool aiPolishEnabled = false;
    bool liveTranslationEnabled = false;
    bool accessibilityGranted = false;
    QString microphoneStatus;
    qint64 historyEntryCount = 0;
    // "<UTC time> [<category>] <message>" for each error or fault this process logged in
    // the 24 hours before generatedAt; the newest 60, oldest first.
    QStringList recentErrors;
};

// Reads every source; each one that gives nothing falls back to a fixed text, so this
// cannot fail. Reading may store a repaired scratchpad shortcut and creates the speech
// models' folder when it is missing.
Snapshot collect(const QDateTime& now);
// The report's 33 fixed lines, then one line per recent error (or "none"), each ending in a
// line feed.
QString format(const Snapshot& snapshot);
// "Ellowmarch-Diagnostics-yyyy-MM-dd-HHmm.txt" in local time, whatever the user's locale.
QString suggestedFileName(const QDateTime& date);
// Collects and formats the report, asks in a save panel where it goes and writes it there
// atomically, then shows it in the file manager. A cancelled panel writes nothing; a failed
// write shows an alert and leaves no partial file.
void exportWithSavePanel();

} // namespace DiagnosticsReport
