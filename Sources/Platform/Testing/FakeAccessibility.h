#pragma once

#include "Platform/Accessibility.h"

#include <QMutex>
#include <QStringList>
#include <map>

// An in-memory user interface: tests build elements with attribute values (a missing
// value reads as none, as a failed read does), link them to windows and focus one. Every
// read is recorded in order. Installs itself as the shared accessibility for its lifetime.
class FakeAccessibility : public Accessibility {
public:
    struct Node : AccessibilityElement {
        QString name;
        std::map<Attribute, QString> attributes;
        std::shared_ptr<Node> window;
    };

    FakeAccessibility();
    ~FakeAccessibility() override;

    std::optional<Element> focusedElement() override;
    std::optional<QString> stringAttribute(const Element& element, Attribute attribute) override;
    std::optional<Element> window(const Element& element) override;

    // An element; its name appears in the read log.
    static std::shared_ptr<Node> element(QString name, std::map<Attribute, QString> attributes = {},
                                         std::shared_ptr<Node> window = nullptr);
    void setFocusedElement(std::shared_ptr<Node> element);
    // "focused", "<name>.window", "<name>.SelectedText" and so on.
    QStringList reads() const;

private:
    void record(const QString& read);

    mutable QMutex mutex_;
    std::shared_ptr<Node> focused_;
    QStringList reads_;
};
