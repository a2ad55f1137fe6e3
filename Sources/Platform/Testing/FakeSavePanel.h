#pragma once

#include "Platform/SavePanel.h"

#include <QList>

// Records how the panel would be shown and answers with the path the test chose (none is a
// cancelled panel). Installs itself as the shared save panel for its lifetime.
class FakeSavePanel final : public SavePanel {
public:
    FakeSavePanel();
    ~FakeSavePanel() override;

    std::optional<QString> run(const Options& options) override;

    // The path every later run answers with; none (the start) is a cancelled panel.
    void setAnswer(std::optional<QString> path) { answer_ = std::move(path); }
    const QList<Options>& shown() const { return shown_; }

private:
    std::optional<QString> answer_;
    QList<Options> shown_;
};
