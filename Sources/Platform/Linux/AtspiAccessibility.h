#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Linux/OwnProcessAccessibility.h"
#include "Platform/Workspace.h"

#include <functional>
#include <memory>

// The accessibility layer of the desktop (AT-SPI 2). libatspi is not thread-safe and its
// calls block, so every call runs on one thread of its own with its own GLib main context,
// and the caller waits for the answer at most a short time limit: a hung application
// costs the caller that limit, never more. The focused element is the one whose focus
// event came last, or else the one a search of the active window of the workspace's
// frontmost application finds; when that application is this program, its own element
// is read in-process on the main thread. Coming into being, it switches the desktop's
// accessibility support on (on that thread), without which many programs show nothing.
class AtspiAccessibility : public Accessibility {
public:
    explicit AtspiAccessibility(Workspace& workspace);
    ~AtspiAccessibility() override;

    std::optional<Element> focusedElement() override;
    std::optional<QString> stringAttribute(const Element& element, Attribute attribute) override;
    std::optional<Element> window(const Element& element) override;

    class Thread;

private:
    static bool isOnMainThread();

    Workspace& workspace_;
    OwnProcessAccessibility ownProcess_;
    std::shared_ptr<Thread> thread_;
};
