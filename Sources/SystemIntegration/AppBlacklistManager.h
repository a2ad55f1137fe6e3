#pragma once

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <optional>

class UserDefaults;

// The applications in which dictation is refused, by application id. An entry blocks its
// own id in any letter case and every id beneath it ("com.example" blocks
// "com.example.editor", not "com.examples"). Entries are stored exactly as added.
class AppBlacklistManager {
public:
    struct AddedApplication {
        QString bundleId;
        QString name;
    };

    // Reads the list once, from its settings key; without a list there, the built-in entries.
    explicit AppBlacklistManager(UserDefaults& defaults);

    // The instance on UserDefaults::standard(), unless tests replaced it.
    static AppBlacklistManager& shared();
    static void setShared(AppBlacklistManager* manager);

    bool isBlacklisted(const std::optional<QString>& bundleIdentifier) const;
    // Sorted by Unicode scalar values (upper case before lower case).
    QStringList allBlacklistedApps() const;
    void add(const QString& bundleIdentifier);
    // The application whose .desktop file is at the URL: its id is added, and its id and
    // display name returned. Nothing for a file that is not a desktop entry.
    std::optional<AddedApplication> addFrom(const QUrl& applicationUrl);
    void remove(const QString& bundleIdentifier);

private:
    void persist(const QStringList& entries);

    UserDefaults& defaults_;
    mutable QMutex mutex_;
    QSet<QString> cachedList_;
};
