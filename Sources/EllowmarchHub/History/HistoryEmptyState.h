#pragma once

#include <QWidget>

class KeycapBadge;
class TextLabel;

// What the history list shows without rows: a microphone in a circle, a title and a
// subtitle, and, before any search, the hint to hold the trigger key.
class HistoryEmptyState : public QWidget {
    Q_OBJECT

public:
    explicit HistoryEmptyState(QWidget* parent = nullptr);

    // The texts for the search text (none typed: no dictations yet; typed: no match).
    void setContent(const QString& searchText, const QString& keycapText);

    QString title() const;
    QString subtitle() const;
    bool isHintShown() const;
    QString hintKeycap() const;

private:
    TextLabel* title_;
    TextLabel* subtitle_;
    QWidget* hint_;
    KeycapBadge* keycap_;
};
