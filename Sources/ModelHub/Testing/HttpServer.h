#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QThread>
#include <functional>
#include <future>

namespace ModelHub {

// A request as the loopback server received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query, still percent-encoded
    QMap<QByteArray, QByteArray> headers; // names in lower case

    QByteArray path() const { return target.contains('?') ? target.left(target.indexOf('?')) : target; }
};

// What the loopback server answers; every answer closes its connection.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool sendBody = true; // false for HEAD
    // Closes the connection after this many bytes of the body (the header still announces
    // the whole body); -1 sends it all.
    qint64 breakOffAfter = -1;
    // Sends the body in slices of this many bytes, one every sliceIntervalMs; 0 at once.
    qint64 sliceBytes = 0;
    int sliceIntervalMs = 0;
    // Sends nothing and keeps the connection open, as a server that accepted and hung.
    bool silent = false;
    // Sends the body again and again without end, announced without a length.
    bool endless = false;
};

// A minimal HTTP/1.1 server on 127.0.0.1 at a free port, on a thread of its own, so that
// the code under test may block its own thread. The handler runs on the server's thread.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    QByteArray origin() const;
    // Ends the server's thread and waits for it; the destructor does the same. Afterwards
    // the handler runs no more, and origin() still answers.
    void stop();

private:
    QThread thread_;
    QObject* root_;
    quint16 port_ = 0;
    // Set by the server's thread as its last act.
    std::promise<void> finished_;
    std::future<void> stopped_ = finished_.get_future();
};

} // namespace ModelHub
