#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class SymbolLabel;
class TextLabel;

// A small card telling what file transcription offers: an accent symbol at the top beside
// a title and a wrapping explanation. It takes all the width it is offered, so two cards in
// a row share it equally.
class FileTranscriberInfoCard : public CardFrame {
    Q_OBJECT

public:
    FileTranscriberInfoCard(const QString& icon, const QString& title, const QString& subtitle,
                            QWidget* parent = nullptr);

    const SymbolLabel& symbol() const { return *symbol_; }
    const TextLabel& title() const { return *title_; }
    const TextLabel& subtitle() const { return *subtitle_; }

private:
    SymbolLabel* symbol_;
    TextLabel* title_;
    TextLabel* subtitle_;
};
