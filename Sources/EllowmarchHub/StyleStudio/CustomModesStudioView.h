#pragma once

#include "EllowmarchHub/StyleStudio/CustomModesStudioViewModel.h"

#include <QWidget>
#include <vector>

class SymbolButton;
class TextLabel;

// The style studio tab: the frontmost application with the preset it gets, a card per
// preset, and a preview of one example message in the style of the selected pill. Owns
// its model, whose refresh loop ends with the view.
class CustomModesStudioView : public QWidget {
    Q_OBJECT

public:
    explicit CustomModesStudioView(QWidget* parent = nullptr);

    CustomModesStudioViewModel& viewModel() { return model_; }

    const TextLabel& appName() const { return *appName_; }
    const TextLabel& presetBadge() const { return *presetBadge_; }
    SymbolButton& refreshButton() const { return *refreshButton_; }
    // In the order casual, formal, code, notes.
    const std::vector<SymbolButton*>& previewPills() const { return pills_; }
    const TextLabel& preview() const { return *preview_; }

private:
    QWidget* makeHeader();
    QWidget* makeFocusedAppCard();
    QWidget* makeModeCards();
    QWidget* makePreviewCard();
    void refresh();

    CustomModesStudioViewModel model_;
    TextLabel* appName_ = nullptr;
    TextLabel* presetBadge_ = nullptr;
    SymbolButton* refreshButton_ = nullptr;
    std::vector<SymbolButton*> pills_;
    std::vector<QString> pillModes_;
    TextLabel* preview_ = nullptr;
};
