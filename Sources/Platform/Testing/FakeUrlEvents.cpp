/*
 * Keeps the two handlers and calls them on the caller's stack, so their effects are there when the
 * call returns.
 */
#include "Platform/Testing/FakeUrlEvents.h"

FakeUrlEvents::FakeUrlEvents()
{
    UrlEvents::setShared(this);
}

FakeUrlEvents::~FakeUrlEvents()
{
    UrlEvents::setShared(nullptr);
}

void FakeUrlEvents::setUrlHandler(UrlHandler handler)
{
    urlHandler_ = std::move(handler);
}

void FakeUrlEvents::setReopenHandler(ReopenHandler handler)
{
    reopenHandler_ = std::move(handler);
}

void FakeUrlEvents::post(const QString& url)
{
    // Recorded first, so a URL posted without a handler still shows in posted(), though it is not
    // delivered later.
    posted_.append(url);
    open(url);
}

bool FakeUrlEvents::open(const QString& url)
{
    if (!urlHandler_)
        return false;
    urlHandler_(url);
    return true;
}

bool FakeUrlEvents::reopen()
{
    if (!reopenHandler_)
        return false;
    reopenHandler_();
    return true;
}
