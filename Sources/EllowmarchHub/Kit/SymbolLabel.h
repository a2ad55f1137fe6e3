#pragma once

#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QWidget>

// One symbol (see SymbolIcon) in a colour of the theme, centred in its frame. Without a
// frame size of its own it is as large as the symbol.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(QString symbol, double pixelSize, ThemeColor colour, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    ThemeColor color() const { return colour_; }
    void setColor(const ThemeColor& colour);
    // A width or height of 0 keeps the symbol's own.
    void setFrameSize(QSize size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double pixelSize_;
    ThemeColor colour_;
    QSize frameSize_;
};
