#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the program's own handler of its URLs (QDesktopServices::setUrlHandler).
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};
