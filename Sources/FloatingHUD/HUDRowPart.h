#pragma once

#include "FloatingHUD/HUDColor.h"
#include "FloatingHUD/HUDSymbol.h"

#include <QFont>
#include <QRectF>
#include <QString>

// One thing the panel draws in its row, with its place in the panel's content.
struct HUDRowPart {
    enum class Kind {
        breathingIndicator, // colour, level
        waveformBars,       // level
        stopButton,         // colour is the background; symbol in white
        spinner,
        symbol,     // symbol, pointSize, colour
        text,       // text, font, colour; may hold several lines
        copyButton, // text, font; colour is the background
        dotButton,
    };

    Kind kind = Kind::text;
    QRectF frame;
    HUDColor colour;
    float level = 0;
    HUDSymbol symbol = HUDSymbol::stop;
    double pointSize = 0;
    QString text;
    QFont font;

    bool isButton() const { return kind == Kind::stopButton || kind == Kind::copyButton || kind == Kind::dotButton; }
};
