#pragma once

#include "EllowmarchHub/Settings/SectionCard.h"

class SymbolButton;

// The last card: where to turn when something does not work, and the export of the
// diagnostics report.
class SupportDiagnosticsCard : public SectionCard {
    Q_OBJECT

public:
    explicit SupportDiagnosticsCard(QWidget* parent = nullptr);

    SymbolButton& exportButton() const { return *exportButton_; }

    // The explanation around the support address, in the interface language.
    static QString explanation(const QString& supportAddress);

private:
    SymbolButton* exportButton_;
};
