/*
 * Answers accessibility queries from nodes the test builds and logs them in reads_. The
 * constructor installs the object as the shared accessibility, and the destructor sets that to
 * null. mutex_ guards the focused node and the log, but node contents are read without it, so a
 * test should finish a node before another thread reads it.
 */
#include "Platform/Testing/FakeAccessibility.h"

namespace {

QString attributeName(Accessibility::Attribute attribute)
{
    switch (attribute) {
    case Accessibility::Attribute::selectedText: return QStringLiteral("SelectedText");
    case Accessibility::Attribute::title: return QStringLiteral("Title");
    case Accessibility::Attribute::role: return QStringLiteral("Role");
    case Accessibility::Attribute::subrole: return QStringLiteral("Subrole");
    }
    return {};
}

} // namespace

FakeAccessibility::FakeAccessibility()
{
    Accessibility::setShared(this);
}

FakeAccessibility::~FakeAccessibility()
{
    Accessibility::setShared(nullptr);
}

std::optional<Accessibility::Element> FakeAccessibility::focusedElement()
{
    // Logged before the lock is taken, because record() locks the same non-recursive mutex_ and
    // would deadlock inside it.
    record(QStringLiteral("focused"));
    QMutexLocker lock(&mutex_);
    if (!focused_)
        return std::nullopt;
    return Element(focused_);
}

std::optional<QString> FakeAccessibility::stringAttribute(const Element& element, Attribute attribute)
{
    // A null element or one of another kind yields none and leaves no entry in the log.
    const auto* node = dynamic_cast<const Node*>(element.get());
    if (!node)
        return std::nullopt;
    // Logged before the lookup, so a missing attribute still counts as a read: a node named
    // "field" asked for its title logs "field.Title".
    record(node->name + QLatin1Char('.') + attributeName(attribute));
    const auto found = node->attributes.find(attribute);
    if (found == node->attributes.end())
        return std::nullopt;
    return found->second;
}

std::optional<Accessibility::Element> FakeAccessibility::window(const Element& element)
{
    const auto* node = dynamic_cast<const Node*>(element.get());
    if (!node)
        return std::nullopt;
    record(node->name + QStringLiteral(".window"));
    if (!node->window)
        return std::nullopt;
    return Element(node->window);
}

std::shared_ptr<FakeAccessibility::Node>
FakeAccessibility::element(QString name, std::map<Attribute, QString> attributes, std::shared_ptr<Node> window)
{
    auto node = std::make_shared<Node>();
    node->name = std::move(name);
    node->attributes = std::move(attributes);
    node->window = std::move(window);
    return node;
}

void FakeAccessibility::setFocusedElement(std::shared_ptr<Node> element)
{
    QMutexLocker lock(&mutex_);
    focused_ = std::move(element);
}

QStringList FakeAccessibility::reads() const
{
    QMutexLocker lock(&mutex_);
    return reads_;
}

void FakeAccessibility::record(const QString& read)
{
    QMutexLocker lock(&mutex_);
    reads_ << read;
}
