#pragma once

#include "Platform/UrlEvents.h"

#include <QStringList>

// URLs and reopen requests that a test hands to the program, and the URLs the program posts
// itself; the handlers run at once. Installs itself as the shared instance for its lifetime.
class FakeUrlEvents : public UrlEvents {
public:
    FakeUrlEvents();
    ~FakeUrlEvents() override;

    void setUrlHandler(UrlHandler handler) override;
    void setReopenHandler(ReopenHandler handler) override;
    QString launchUrl() const override { return launchUrl_; }
    // As if the program had been started with this URL; the test still opens it.
    void setLaunchUrl(QString url) { launchUrl_ = std::move(url); }
    // Kept in posted(), then handed to the URL handler when one is installed.
    void post(const QString& url) override;

    // False when no handler is installed.
    bool open(const QString& url);
    bool reopen();
    const QStringList& posted() const { return posted_; }

private:
    UrlHandler urlHandler_;
    ReopenHandler reopenHandler_;
    QString launchUrl_;
    QStringList posted_;
};
