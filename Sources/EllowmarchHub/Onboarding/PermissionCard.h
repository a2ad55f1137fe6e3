#pragma once

#include "EllowmarchHub/Kit/CardFrame.h"

class SymbolButton;
class SymbolLabel;

// One permission of the permissions step: its symbol in a circle, title and description,
// and at the trailing edge either the "Allow" button or, once granted, a green "Enabled"
// badge. The button emits allowClicked.
class PermissionCard : public CardFrame {
    Q_OBJECT

public:
    PermissionCard(const QString& icon, const QString& title, const QString& desc, QWidget* parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return granted_; }
    SymbolButton& allowButton() const { return *allow_; }

signals:
    void allowClicked();

private:
    SymbolLabel* icon_;
    CardFrame* iconBadge_;
    CardFrame* enabledBadge_;
    SymbolButton* allow_;
    bool granted_ = false;
};
