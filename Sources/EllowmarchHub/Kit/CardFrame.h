#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QWidget>

// A rounded surface with an outline: the card of the hub's tabs, the settings' section
// cards, banners. It draws only itself; give it a layout, whose margins are the card's
// padding, for its content. The outline straddles the edge, half of it outside the fill.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    struct Look {
        ThemeColor fill = ThemeColor::of(EllowmarchTheme::Role::cardBackground);
        ThemeColor border = ThemeColor::of(EllowmarchTheme::Role::cardBorder);
        double borderWidth = 1;
        double radius = 12;
    };

    explicit CardFrame(Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setLook(const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};
