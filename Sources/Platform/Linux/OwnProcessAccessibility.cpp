/*
 * Reads the focused element, its attributes and its window from Qt's accessibility objects in this
 * process. Elements handed out carry an id instead of a pointer, and each later call looks the
 * interface up again. An element whose object has since been deleted therefore gives nullopt
 * instead of a dangling pointer.
 */
#include "Platform/Linux/OwnProcessAccessibility.h"

#include <QAccessible>
#include <QGuiApplication>

namespace {

// Refers to the interface by its id: Qt deletes interfaces with their objects.
class OwnElement : public AccessibilityElement {
public:
    explicit OwnElement(QAccessible::Id id) : id(id) {}
    QAccessible::Id id;
};

// Gives nullptr for an element of another kind, for an id Qt no longer knows and for an interface
// whose object is gone, so callers need one check.
QAccessibleInterface* interfaceOf(const Accessibility::Element& element)
{
    const auto* own = dynamic_cast<const OwnElement*>(element.get());
    if (!own)
        return nullptr;
    QAccessibleInterface* interface = QAccessible::accessibleInterface(own->id);
    return interface && interface->isValid() ? interface : nullptr;
}

Accessibility::Element elementFor(QAccessibleInterface* interface)
{
    return std::make_shared<OwnElement>(QAccessible::uniqueId(interface));
}

// Tells two cases apart: nullopt means the element has no text interface, an empty string means it
// has one but nothing is selected. Of several selections the first is taken.
std::optional<QString> selectedText(QAccessibleInterface* interface)
{
    QAccessibleTextInterface* text = interface->textInterface();
    if (!text)
        return std::nullopt;
    if (text->selectionCount() == 0)
        return QString();
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    // The end is exclusive: in "hello world" a selection from 6 to 11 gives "world".
    return text->text(start, end);
}

// The role names of the accessibility bus, for the roles the program's logic tells apart.
QString roleName(QAccessibleInterface* interface)
{
    // Checked before the role, because a password field can also have the role EditableText and
    // would then pass for plain text.
    if (interface->state().passwordEdit)
        return Accessibility::secureTextFieldRole;
    return interface->role() == QAccessible::EditableText ? QStringLiteral("text") : QStringLiteral("unknown");
}

} // namespace

std::optional<Accessibility::Element> OwnProcessAccessibility::focusedElement()
{
    QObject* focus = QGuiApplication::focusObject();
    QAccessibleInterface* interface = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    if (!interface)
        return std::nullopt;
    return elementFor(interface);
}

std::optional<QString> OwnProcessAccessibility::stringAttribute(const Accessibility::Element& element,
                                                                Accessibility::Attribute attribute)
{
    QAccessibleInterface* interface = interfaceOf(element);
    if (!interface)
        return std::nullopt;
    switch (attribute) {
    case Accessibility::Attribute::selectedText: return selectedText(interface);
    case Accessibility::Attribute::title: return interface->text(QAccessible::Name);
    case Accessibility::Attribute::role: return roleName(interface);
    case Accessibility::Attribute::subrole: return std::nullopt;
    }
    return std::nullopt;
}

// Climbs the parents and takes the last element below the application, or the topmost one if no
// application is reached. An element that is itself at the top is its own window.
std::optional<Accessibility::Element> OwnProcessAccessibility::window(const Accessibility::Element& element)
{
    QAccessibleInterface* current = interfaceOf(element);
    while (current) {
        QAccessibleInterface* parent = current->parent();
        if (!parent || parent->role() == QAccessible::Application)
            return elementFor(current);
        current = parent;
    }
    return std::nullopt;
}

bool OwnProcessAccessibility::owns(const Accessibility::Element& element)
{
    // Looks at the type alone, so it stays true after the object behind the element is gone, when
    // the other methods answer nullopt.
    return dynamic_cast<const OwnElement*>(element.get()) != nullptr;
}
