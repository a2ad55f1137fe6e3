#pragma once

#include "Platform/AccessibilityElement.h"

#include <QString>
#include <memory>
#include <optional>

// Reads the focused element of the frontmost application through the desktop's
// accessibility layer. Every read is bounded by a short time limit, so a hung application
// costs the caller at most that limit; a read that fails, times out, finds nothing or finds
// a value of another kind gives none. Any thread.
class Accessibility {
public:
    using Element = std::shared_ptr<AccessibilityElement>;

    enum class Attribute {
        selectedText, // the element's first selection
        title,        // a window's title
        role,         // the element's role name
        subrole,      // a refinement of the role, where the platform has one
    };

    // The role (or subrole) value of a password field.
    inline static const QString secureTextFieldRole = QStringLiteral("password text");

    virtual ~Accessibility() = default;

    virtual std::optional<Element> focusedElement() = 0;
    virtual std::optional<QString> stringAttribute(const Element& element, Attribute attribute) = 0;
    // The window that contains the element.
    virtual std::optional<Element> window(const Element& element) = 0;

    static Accessibility& shared();
    static void setShared(Accessibility* accessibility);
};
