#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Services/HistoryItem.h"

class HistoryViewModel;
class QLabel;
class SymbolButton;
class TextLabel;

// One dictation in the history list: the application badge, the command badge of an edit
// by voice, the word count and the time of day; the text (selectable); the raw text when
// the clean-up changed it; then copy, raw-text and delete buttons, which act on the model.
class HistoryRowCard : public CardFrame {
    Q_OBJECT

public:
    HistoryRowCard(HistoryItem item, HistoryViewModel& model, QWidget* parent = nullptr);

    const HistoryItem& item() const { return item_; }
    SymbolButton& copyButton() const { return *copyButton_; }
    // None when the text equals the raw text.
    SymbolButton* rawTextButton() const { return rawTextButton_; }
    SymbolButton& deleteButton() const { return *deleteButton_; }
    bool hasCommandBadge() const { return commandBadge_ != nullptr; }
    // None when the text equals the raw text.
    TextLabel* originalLine() const { return originalLine_; }
    QString wordCountText() const;
    QString timeText() const;

    // "·  3 words"; the plural also for one word.
    static QString wordCountText(qint64 count);
    // The time of day only, in the user's short format.
    static QString timeText(const QDateTime& timestamp);
    // "Original: “…”" with the quotation marks of the interface language.
    static QString originalText(const QString& rawText);

private:
    QWidget* makeHeader();
    QWidget* makeActions();
    void showCopied();

    HistoryItem item_;
    HistoryViewModel& model_;
    QWidget* commandBadge_ = nullptr;
    TextLabel* wordCount_ = nullptr;
    TextLabel* time_ = nullptr;
    QLabel* text_ = nullptr;
    TextLabel* originalLine_ = nullptr;
    SymbolButton* copyButton_ = nullptr;
    SymbolButton* rawTextButton_ = nullptr;
    SymbolButton* deleteButton_ = nullptr;
};
