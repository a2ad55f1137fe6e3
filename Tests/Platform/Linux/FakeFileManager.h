#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// A file manager on the test's session bus (org.freedesktop.FileManager1), on a connection
// of its own; it records the files it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    FakeFileManager();
    ~FakeFileManager() override;

    bool registered() const { return registered_; }
    const QStringList& shown() const { return shown_; }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QDBusConnection bus_;
    bool registered_ = false;
    QStringList shown_;
};
