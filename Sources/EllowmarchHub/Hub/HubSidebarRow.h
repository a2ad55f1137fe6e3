#pragma once

#include "EllowmarchHub/Hub/EllowmarchHubTab.h"

#include <QAbstractButton>

// One tab of the hub's sidebar: its symbol and title, and for the scratchpad the shortcut
// as a small badge at the trailing edge. The selected row is filled and its symbol takes
// the accent. The whole row is the click target.
class HubSidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit HubSidebarRow(EllowmarchHubTab tab, QWidget* parent = nullptr);

    EllowmarchHubTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Empty: no badge.
    QString badge() const { return badge_; }
    void setBadge(const QString& badge);
    // The title in the current interface language.
    void updateTitle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QSizeF badgeSize() const;

    EllowmarchHubTab tab_;
    bool selected_ = false;
    QString badge_;
};
