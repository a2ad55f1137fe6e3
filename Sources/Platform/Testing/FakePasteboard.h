#pragma once

#include "Platform/Pasteboard.h"

#include <utility>

// An in-memory clipboard with several items, types in their declared order and types
// whose bytes cannot be read. Every clear and write bumps the change count, as another
// application's copy does. Installs itself as the general pasteboard for its lifetime.
class FakePasteboard : public Pasteboard {
public:
    // Types in order; a type without bytes is declared but unreadable.
    using DeclaredItem = std::vector<std::pair<QString, std::optional<QByteArray>>>;

    FakePasteboard();
    ~FakePasteboard() override;

    int itemCount() const override;
    QStringList types(int item) const override;
    std::optional<QByteArray> data(int item, const QString& type) const override;
    void clearContents() override;
    void writeItems(const std::vector<Item>& items) override;
    qint64 changeCount() const override;
    qint64 deliveryCount() const override;

    // Another application replaces the contents.
    void copyFromAnotherApplication(std::vector<DeclaredItem> items);
    // Another application pastes: it fetches the plain text, which is returned.
    QByteArray deliverToAnotherApplication();
    // The readable contents, for assertions.
    std::vector<Item> items() const;

private:
    std::vector<DeclaredItem> items_;
    qint64 changeCount_ = 0;
    qint64 deliveryCount_ = 0;
};
