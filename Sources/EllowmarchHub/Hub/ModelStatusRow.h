#pragma once

#include <QWidget>

class ModelStatusManager;
class TextLabel;

// The speech model's state at the foot of the hub's sidebar: a green dot and the local
// processing note while the model is ready, else an orange dot and the model's short status.
class ModelStatusRow : public QWidget {
    Q_OBJECT

public:
    explicit ModelStatusRow(ModelStatusManager& modelStatus, QWidget* parent = nullptr);

    const TextLabel& label() const { return *label_; }
    bool showsReady() const { return ready_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatus();

    ModelStatusManager& modelStatus_;
    TextLabel* label_;
    QWidget* dot_;
    bool ready_ = false;
};
