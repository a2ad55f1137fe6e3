#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class QHBoxLayout;
class TextLabel;

// A warning above the hub's tabs: an orange card with a warning triangle, a bold title and a
// wrapping explanation below it. Banners with an action add their button to row().
class WarningBanner : public CardFrame {
    Q_OBJECT

public:
    WarningBanner(const QString& title, const QString& explanation, QWidget* parent = nullptr);

protected:
    TextLabel& explanation() { return *explanation_; }
    QHBoxLayout& row() { return *row_; }

private:
    TextLabel* explanation_;
    QHBoxLayout* row_;
};
