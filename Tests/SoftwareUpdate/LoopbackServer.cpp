/*
 * Answers HTTP requests on the loopback address from tables that the test fills through serve,
 * redirect and hang. Everything runs from socket signals, so the test has to keep an event loop
 * going: accept takes each new connection, and answer gathers its bytes until the request head is
 * complete, then looks the path up and closes the connection. For HTTPS a certificate is made on
 * first use and shared by all servers in the process.
 */
#include "LoopbackServer.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <optional>

namespace {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// Made once per test run with the openssl tool and added to this process's trusted
// authorities, so the updater's ordinary TLS checks accept the loopback server.
const std::optional<TestCertificate>& testCertificate()
{
    // The static runs the lambda once and keeps its result, a failure included, so openssl is not
    // tried again in the same process.
    static const std::optional<TestCertificate> certificate = []() -> std::optional<TestCertificate> {
        QTemporaryDir folder;
        const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
        const QString certificatePath = folder.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), keyPath,
                       QStringLiteral("-out"), certificatePath});
        // waitForFinished also returns false when openssl couldn't be started, so a machine
        // without the tool ends here.
        if (!openssl.waitForFinished(60'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return std::nullopt;
        QFile keyFile(keyPath);
        QFile certificateFile(certificatePath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Both files are read into memory now, since the temporary folder is deleted when the
        // lambda returns.
        TestCertificate made{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
        // Starts from the current default and adds to it, so the authorities already there stay
        // trusted. Only connections configured after this call know the new certificate.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        return made;
    }();
    return certificate;
}

// A status without a case of its own goes out with the phrase "Not Found"; clients decide by the
// number.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    default: return "Not Found";
    }
}

} // namespace

LoopbackServer::LoopbackServer(Security security) : security_(security)
{
    // certificateAvailable tells a test beforehand whether https will get a QSslServer here.
    if (security == Security::https && testCertificate()) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(testCertificate()->certificate);
        configuration.setPrivateKey(testCertificate()->key);
        server->setSslConfiguration(configuration);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // Unlike newConnection, this signal comes once the connection is in the pending queue, which
    // for QSslServer is after the TLS handshake.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackServer::accept);
    // No port is given, so the system picks a free one and servers can run side by side. url()
    // reads it back.
    server_->listen(QHostAddress::LocalHost);
}

LoopbackServer::~LoopbackServer()
{
    // Open connections end with the server and report it to this object.
    server_.reset();
}

bool LoopbackServer::certificateAvailable()
{
    return testCertificate().has_value();
}

QUrl LoopbackServer::url(const QString& path) const
{
    const QString scheme = security_ == Security::https ? QStringLiteral("https") : QStringLiteral("http");
    // The path is filled in last, so a percent sign in it, as in "/a%20b", is never taken for a
    // placeholder.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(server_->serverPort()).arg(path));
}

// A later call for the same path replaces the earlier answer, also one set by redirect.
void LoopbackServer::serve(const QString& path, QByteArray body, int status)
{
    responses_.insert(path, {status, {}, std::move(body)});
}

void LoopbackServer::redirect(const QString& path, const QUrl& target)
{
    responses_.insert(path, {302, target.toEncoded(), {}});
}

void LoopbackServer::hang(const QString& path)
{
    // answer looks here before the table of responses, so a hung path stays silent even if it is
    // also served.
    hung_.insert(path);
}

void LoopbackServer::accept()
{
    // Takes every waiting connection, as one signal may find several in the queue.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The map is keyed by the socket's address, which a later socket may get again; a
            // stale entry would put old bytes in front of its request. deleteLater is needed
            // because the socket is still emitting this signal.
            received_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected cause no further signal of their own,
        // so they are handled here.
        if (socket->bytesAvailable() > 0)
            answer(socket);
    }
}

void LoopbackServer::answer(QTcpSocket* socket)
{
    // The whole request head is read before the answer, so closing leaves nothing unread.
    QByteArray& received = received_[socket];
    received += socket->readAll();
    // A request may arrive in pieces, so this waits for the blank line that ends the head. The
    // property keeps bytes that come later from causing a second answer.
    if (!received.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    // "GET /feed.xml HTTP/1.1" splits into three parts, of which the second is the path, with its
    // query if there is one. The method is not looked at.
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
    // Recorded before the check for hung paths, so requests() lists those too.
    requests_.append(path);
    if (hung_.contains(path))
        return;
    // A path nobody set gets status 404 and the 9 bytes "not found".
    const Response response = responses_.value(path, {404, {}, "not found"});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + response.body);
    // Closes only after the pending bytes are written. The disconnected handler may remove this
    // socket's entry, so received must not be used after this call.
    socket->disconnectFromHost();
}
