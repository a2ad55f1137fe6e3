/*
 * Fills a selectable card with a mark on top and a narrow column of two text lines below it. The
 * card's size, its click signal and its selected look come with the base class, so the code here
 * only adds content and remembers the language, which the language step reads back when a card is
 * clicked or the selection is redrawn.
 */
#include "EllowmarchHub/Onboarding/LanguageCard.h"

#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

QWidget* mark(const TranscriptionLanguage& language, const QString& symbol)
{
    QWidget* mark = nullptr;
    if (!symbol.isEmpty()) {
        mark = new SymbolLabel(symbol, 20, ThemeColor::of(Role::textPrimary));
    } else {
        mark =
            new TextLabel(language.rawValue().toUpper(), HubFont::system(15, QFont::Black, HubFont::Design::monospaced),
                          ThemeColor::of(Role::textPrimary));
        static_cast<TextLabel*>(mark)->setAlignment(Qt::AlignCenter);
    }
    // Symbol and code get the same height, so the titles below start level in a row that mixes
    // both kinds of mark.
    mark->setFixedHeight(30);
    return mark;
}

} // namespace

LanguageCard::LanguageCard(const TranscriptionLanguage& language, const QString& title, const QString& subtitle,
                           const QString& symbol, bool isRecommended, QWidget* parent)
    : SelectionCard({180, 170}, 18, 12, parent), language_(language)
{
    addToColumn(mark(language, symbol));
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    StepParts::tighten(*column, 3);
    auto* titleLabel = StepParts::wrappingText(title, StepParts::font(14, QFont::Bold),
                                               ThemeColor::of(Role::textPrimary), Qt::AlignHCenter);
    column->addWidget(titleLabel);
    secondLine_ = new TextLabel(isRecommended ? EllowmarchL10n::tr(u"Recommended"_s, u"Empfohlen"_s) : subtitle,
                                StepParts::font(11, QFont::Medium),
                                ThemeColor::of(isRecommended ? Role::primaryAccent : Role::textSecondary));
    secondLine_->setAlignment(Qt::AlignCenter);
    column->addWidget(secondLine_, 0, Qt::AlignHCenter);
    // 180 - 2 * 18 = 144, the card's width less the 18 given to the base class, once for each
    // side. The fixed width makes a long title wrap instead of pushing the card wider, so these
    // numbers must change together with those in the base call.
    texts->setFixedWidth(180 - 2 * 18);
    addToColumn(texts);
}

QString LanguageCard::secondLine() const
{
    return secondLine_->text();
}
