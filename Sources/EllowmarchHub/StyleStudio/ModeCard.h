#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

// One style preset explained: its symbol in an accent square, its name, the applications it
// is picked for as a badge at the trailing edge, and what it does to the text.
class ModeCard : public CardFrame {
    Q_OBJECT

public:
    ModeCard(const QString& icon, const QString& title, const QString& apps, const QString& prompt,
             QWidget* parent = nullptr);
};
