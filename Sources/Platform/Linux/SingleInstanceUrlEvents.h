#pragma once

#include "Platform/UrlEvents.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>

class QLocalSocket;

// One running program per user. The first launch listens on a local socket in the user's
// runtime folder (which only the user can enter); a later launch hands it the URL it was
// started with, or a reopen request when it has none, and ends. A request is a 4-byte
// big-endian length and that many bytes of UTF-8, the empty text standing for a reopen; the
// listening side closes the connection once it has read it. Main thread only.
class SingleInstanceUrlEvents : public QObject, public UrlEvents {
    Q_OBJECT

public:
    enum class Claim {
        // This launch is the program: it listens (or, where no socket can be made, runs alone).
        primary,
        // The running program took the request; this launch should end.
        forwarded,
        // A program listens but did not take the request in time.
        failed,
    };

    // Requests longer than this are dropped unread.
    static constexpr qsizetype maximumRequestBytes = 16 * 1024;

    // launchUrl: the URL this launch was given; empty for none.
    SingleInstanceUrlEvents(QString socketPath, QString launchUrl);

    // Once, before anything else of the program starts. Launches that claim at the same
    // moment take turns, so exactly one of them becomes the primary.
    Claim claim();

    void setUrlHandler(UrlHandler handler) override;
    void setReopenHandler(ReopenHandler handler) override;
    QString launchUrl() const override { return launchUrl_; }
    void post(const QString& url) override;

    // The socket in the user's runtime folder; empty when there is none.
    static QString defaultSocketPath();
    // The first argument after the program's name; empty when there is none.
    static QString launchUrl(const QStringList& arguments);

private:
    bool forward(const QString& request);
    bool listen();
    void acceptConnection();
    void readRequest(QLocalSocket* socket);
    void receive(const QString& request);
    void deliverPending();

    QString socketPath_;
    QString launchUrl_;
    QLocalServer server_;
    UrlHandler urlHandler_;
    ReopenHandler reopenHandler_;
    QStringList pendingUrls_;
    bool pendingReopen_ = false;
};
