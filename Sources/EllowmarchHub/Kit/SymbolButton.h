#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>
#include <optional>

// A button drawn as its label alone: a symbol and a text in a row on a rounded fill, with
// no bezel and no hover or press effect; the whole label is the click target. Clicks do
// not take the keyboard focus from an editor; Tab reaches it, and then a ring shows.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString symbol; // none: the text alone
        double symbolSize = 10;
        bool symbolAfterText = false;
        QFont font;
        double spacing = 4;
        double horizontalPadding = 8;
        double verticalPadding = 4;
        double radius = 6;
        ThemeColor foreground = ThemeColor::of(EllowmarchTheme::Role::textPrimary);
        // The symbol's own colour where it differs from the text's.
        std::optional<ThemeColor> symbolForeground;
        // None: no fill.
        std::optional<ThemeColor> background;
    };

    SymbolButton(const QString& text, Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setLook(const Look& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF contentSize() const;
    double symbolExtent() const;

    Look look_;
};
