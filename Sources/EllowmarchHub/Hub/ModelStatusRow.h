#pragma once

#include <QWidget>

class ModelStatusManager;
class TextLabel;
class TryAgainButton;

// The speech model's state at the foot of the hub's sidebar: a green dot and the local
// processing note while the model is ready, else an orange dot and the model's short status.
// After a failed download or load, the reason and a button that tries again stand below.
class ModelStatusRow : public QWidget {
    Q_OBJECT

public:
    explicit ModelStatusRow(ModelStatusManager& modelStatus, QWidget* parent = nullptr);

    const TextLabel& label() const { return *label_; }
    const TextLabel& reason() const { return *reason_; }
    TryAgainButton& retryButton() const { return *retry_; }
    bool showsReady() const { return ready_; }
    bool showsFailure() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatus();

    ModelStatusManager& modelStatus_;
    TextLabel* label_;
    QWidget* dot_;
    TextLabel* reason_;
    TryAgainButton* retry_;
    bool ready_ = false;
};
