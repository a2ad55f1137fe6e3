#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Linux/OwnProcessAccessibility.h"
#include "Platform/Workspace.h"

#include <functional>
#include <memory>

// The accessibility layer of the desktop (AT-SPI 2). libatspi is not thread-safe and its
// calls block, so every call runs on one thread of its own with its own GLib main context,
// and the caller waits for the answer at most a short time limit: a hung application
// costs the caller that limit, never more. The focused element is searched in the active
// window of the workspace's frontmost application; when that is this program, its own
// element is read in-process on the main thread.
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
