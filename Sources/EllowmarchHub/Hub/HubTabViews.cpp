#include "EllowmarchHub/Hub/HubTabViews.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QVBoxLayout>

namespace HubTabViews {
namespace {

// Stands in for a tab whose view is not part of the program yet: its symbol and title.
std::unique_ptr<QWidget> placeholder(EllowmarchHubTab tab)
{
    auto view = std::make_unique<QWidget>();
    auto* symbol = new SymbolLabel(tab.iconName(), 28, ThemeColor::of(EllowmarchTheme::Role::textSecondary, 0.6));
    auto* title = new TextLabel(tab.title(), HubFont::title3(), ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    auto* column = new QVBoxLayout(view.get());
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

} // namespace

std::unique_ptr<QWidget> make(EllowmarchHubTab tab, const Context& context)
{
    switch (tab.value()) {
    case EllowmarchHubTab::scratchpad: return std::make_unique<ScratchpadView>(context.scratchpad);
    case EllowmarchHubTab::history:
    case EllowmarchHubTab::dictionary:
    case EllowmarchHubTab::customModes:
    case EllowmarchHubTab::fileTranscriber:
    case EllowmarchHubTab::settings: return placeholder(tab);
    }
    return placeholder(tab);
}

} // namespace HubTabViews
