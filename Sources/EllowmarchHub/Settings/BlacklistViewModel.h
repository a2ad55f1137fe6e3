#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

class AppBlacklistManager;

// The blocklist card's copy of the blocked applications and the text of its entry field.
// The blocklist store is the list's only owner; the copy is read from it at creation and
// after each change made here. Main thread.
class BlacklistViewModel : public QObject {
    Q_OBJECT

public:
    explicit BlacklistViewModel(AppBlacklistManager& store, QObject* parent = nullptr);

    // Sorted as the store sorts them.
    const QStringList& blacklistedApps() const { return blacklistedApps_; }
    const QString& newAppBundle() const { return newAppBundle_; }
    void setNewAppBundle(const QString& text);

    // Adds the typed identifier without its surrounding blanks and empties the field; a
    // blank field adds nothing and keeps its text.
    void add();
    // The application of a chosen .desktop file; none chosen, or no application, adds nothing.
    void addApp(const QUrl& desktopFile);
    void remove(const QString& bundleIdentifier);

signals:
    void blacklistedAppsChanged();
    void newAppBundleChanged();

private:
    void reload();

    AppBlacklistManager& store_;
    QStringList blacklistedApps_;
    QString newAppBundle_;
};
