#pragma once

#include "Platform/OpenPanel.h"

#include <QList>

// Records how the panel would be shown and answers with the file the test chose (none is a
// cancelled panel). Installs itself as the shared open panel for its lifetime.
class FakeOpenPanel final : public OpenPanel {
public:
    FakeOpenPanel();
    ~FakeOpenPanel() override;

    std::optional<QString> run(const Options& options) override;

    // The file every later run answers with; none (the start) is a cancelled panel.
    void setAnswer(std::optional<QString> path) { answer_ = std::move(path); }
    const QList<Options>& shown() const { return shown_; }

private:
    std::optional<QString> answer_;
    QList<Options> shown_;
};
