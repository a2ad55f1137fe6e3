#pragma once

#include <QString>
#include <functional>

// URLs of the program's own scheme that the desktop opens with the program, and requests to
// bring the program back that come from starting it again without a URL. A URL is outside
// input exactly as it was handed over: whoever receives it checks it. Main thread only.
class UrlEvents {
public:
    using UrlHandler = std::function<void(const QString& url)>;
    using ReopenHandler = std::function<void()>;

    virtual ~UrlEvents() = default;

    // Called once per opened URL, on a later pass of the event loop than the one that
    // installed it. A URL that started the program is held until a handler is installed, so
    // it arrives after start-up has run. Replaces the previous handler.
    virtual void setUrlHandler(UrlHandler handler) = 0;
    // Called when the program is started again without a URL. Replaces the previous handler.
    virtual void setReopenHandler(ReopenHandler handler) = 0;
    // The URL this launch of the program was started with, as it was handed over; empty for
    // none. It reaches the URL handler as well.
    virtual QString launchUrl() const = 0;
    // Hands one of the program's own URLs to the URL handler on a later pass of the event loop,
    // as if the desktop had opened it. The program's own commands never leave the process, so
    // they work where the desktop does not know the program's scheme.
    virtual void post(const QString& url) = 0;

    static UrlEvents& shared();
    static void setShared(UrlEvents* events);
};
