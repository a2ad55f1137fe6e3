#pragma once

#include "Platform/Accessibility.h"

// This program's own focused element, read in-process through Qt's accessibility
// interfaces. Asking the accessibility bus about our own windows would wait for the main
// thread, which is the thread that asks. Main thread only.
class OwnProcessAccessibility {
public:
    std::optional<Accessibility::Element> focusedElement();
    std::optional<QString> stringAttribute(const Accessibility::Element& element, Accessibility::Attribute attribute);
    std::optional<Accessibility::Element> window(const Accessibility::Element& element);

    // Whether the element is one of this program's.
    static bool owns(const Accessibility::Element& element);
};
