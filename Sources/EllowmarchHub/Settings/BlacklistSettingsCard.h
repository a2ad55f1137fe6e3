#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

#include <functional>
#include <optional>

class AppBlacklistManager;
class BlacklistViewModel;
class QLineEdit;
class QVBoxLayout;
class SymbolButton;

// The blocklist card: the applications in which the trigger key is ignored, each with a
// remove button, and two ways to add one: choosing an installed application, or typing its
// application id.
class BlacklistSettingsCard : public SectionCard {
    Q_OBJECT

public:
    // Shows the chooser of installed applications and gives the chosen one's .desktop file.
    using ApplicationChooser = std::function<std::optional<QString>(QWidget* parent)>;

    BlacklistSettingsCard(AppBlacklistManager& store, ApplicationChooser chooser, QWidget* parent = nullptr);

    BlacklistViewModel& viewModel() const { return *viewModel_; }
    QLineEdit& field() const { return *field_; }
    SymbolButton& blockButton() const { return *blockButton_; }
    SymbolButton& chooseButton() const { return *chooseButton_; }
    // The remove button of each listed application, in list order.
    QList<SymbolButton*> removeButtons() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* entryRow();
    void renderList();
    void restyleField();

    BlacklistViewModel* viewModel_;
    ApplicationChooser chooser_;
    SymbolButton* chooseButton_;
    QLineEdit* field_ = nullptr;
    SymbolButton* blockButton_ = nullptr;
    QWidget* list_;
    QVBoxLayout* listLayout_;
};
