#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

// A small web server on 127.0.0.1 that answers GET requests from a table of paths, over
// HTTPS with a certificate made for the test run (and trusted by this process) or over
// plain HTTP. It records the paths asked for.
class LoopbackServer : public QObject {
public:
    enum class Security { https, http };

    explicit LoopbackServer(Security security = Security::https);
    ~LoopbackServer() override;

    QUrl url(const QString& path) const;
    void serve(const QString& path, QByteArray body, int status = 200);
    void redirect(const QString& path, const QUrl& target);
    // Reads a request for the path and never answers it, as a hung server.
    void hang(const QString& path);
    const QStringList& requests() const { return requests_; }

    // Whether the test certificate could be made (openssl is needed for it).
    static bool certificateAvailable();

private:
    struct Response {
        int status = 200;
        QByteArray location;
        QByteArray body;
    };

    void accept();
    void answer(QTcpSocket* socket);

    Security security_;
    std::unique_ptr<QTcpServer> server_;
    QHash<QString, Response> responses_;
    QSet<QString> hung_;
    QStringList requests_;
    QHash<QTcpSocket*, QByteArray> received_;
};
