#pragma once

#include "Platform/UrlEvents.h"

// URLs and reopen requests that a test hands to the program; the handlers run at once.
// Installs itself as the shared instance for its lifetime.
class FakeUrlEvents : public UrlEvents {
public:
    FakeUrlEvents();
    ~FakeUrlEvents() override;

    void setUrlHandler(UrlHandler handler) override;
    void setReopenHandler(ReopenHandler handler) override;
    QString launchUrl() const override { return launchUrl_; }
    // As if the program had been started with this URL; the test still opens it.
    void setLaunchUrl(QString url) { launchUrl_ = std::move(url); }

    // False when no handler is installed.
    bool open(const QString& url);
    bool reopen();

private:
    UrlHandler urlHandler_;
    ReopenHandler reopenHandler_;
    QString launchUrl_;
};
