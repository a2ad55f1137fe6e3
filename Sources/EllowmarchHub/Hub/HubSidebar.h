#pragma once

#include <QWidget>
#include <vector>

class EllowmarchHubController;
class HubSidebarRow;
class ModelStatusManager;
class ModelStatusRow;
class QBoxLayout;
class ScratchpadController;

// The hub's left column: the logo and name, one row per tab, and the speech model's state at
// the foot. A click on a row selects its tab.
class HubSidebar : public QWidget {
    Q_OBJECT

public:
    HubSidebar(EllowmarchHubController& controller, ModelStatusManager& modelStatus, ScratchpadController& scratchpad,
               QWidget* parent = nullptr);

    const std::vector<HubSidebarRow*>& rows() const { return rows_; }
    const ModelStatusRow& modelStatusRow() const { return *modelStatusRow_; }

    // 230 wide, or as wide as the widest title needs up to 260: a selected row's bold title
    // is never cut short. The model's state at the foot wraps within that width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();
    void showShortcut();

    EllowmarchHubController& controller_;
    ScratchpadController& scratchpad_;
    QBoxLayout* header_;
    QBoxLayout* list_;
    std::vector<HubSidebarRow*> rows_;
    ModelStatusRow* modelStatusRow_;
};
