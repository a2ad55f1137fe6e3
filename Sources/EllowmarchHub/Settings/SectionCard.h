#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class QHBoxLayout;
class QVBoxLayout;
class SymbolButton;

// A card of the settings tab: its header (a symbol and a title) above its content, padded
// 18 on every side and stretched to the column's full width with the content at the
// leading edge.
class SectionCard : public CardFrame {
    Q_OBJECT

public:
    SectionCard(const QString& symbol, const QString& title, int spacing, double borderWidth,
                QWidget* parent = nullptr);

    // The header row, for what a card shows beside its title.
    QHBoxLayout& header() const { return *header_; }
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    // A divider at opacity 0.4 across the card.
    void addDivider();

    // The card's action button: a symbol and a text, light on dark (dark on light).
    static SymbolButton* actionButton(const QString& symbol, const QString& text);

private:
    QVBoxLayout* column_;
    QHBoxLayout* header_;
};
