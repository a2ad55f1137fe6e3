/*
 * Builds the wizard's opening page: a headline block, a row of three feature cards and a line that
 * explains how to dictate. The first two are made by free functions, since nothing in them changes
 * after they are built. The last is a method, because its key cap follows the stored trigger key
 * and needs the settings and a member pointer. Each builder returns a widget without a parent,
 * which the layout it is added to then takes over.
 */
#include "EllowmarchHub/Onboarding/WelcomeStepView.h"

#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberViewModel.h"
#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

QWidget* hero()
{
    auto* hero = new QWidget;
    auto* column = new QVBoxLayout(hero);
    StepParts::tighten(*column, 14);
    // The small capitals are spread by 1.5 pixels a letter, while the large headline below is
    // drawn together by 0.6.
    auto* badgeText = new TextLabel(EllowmarchL10n::tr(u"NATIVE CPU INFERENCE"_s, u"NATIVE CPU-INFERENZ"_s),
                                    StepParts::font(11, QFont::Bold, 1.5), ThemeColor::of(Role::textSecondary));
    column->addWidget(
        StepParts::surround(
            badgeText,
            {.fill = ThemeColor::of(Role::subtleBadgeBackground), .border = {}, .borderWidth = 0, .radius = 6},
            QMargins(10, 4, 10, 4)),
        0, Qt::AlignHCenter);
    column->addWidget(
        new TextLabel(EllowmarchL10n::tr(u"Dictation at the speed of thought."_s, u"Diktieren in Gedanken-Tempo."_s),
                      StepParts::font(36, QFont::Bold, -0.6), ThemeColor::of(Role::textPrimary)),
        0, Qt::AlignHCenter);
    const QString promise =
        EllowmarchL10n::tr(u"Ellowmarch turns your spoken words into flawless text instantly.\n"
                           u"3x faster than typing – 100% offline and directly in any app on your computer."_s,
                           u"Ellowmarch verwandelt deine gesprochenen Worte blitzschnell in fehlerfreien Text.\n"
                           u"3x schneller als Tippen – 100% offline und direkt in jeder App auf deinem PC."_s);
    // Added without an alignment, unlike the badge and the headline, so the text gets the full
    // width of the column and the height its wrapped lines need. The line break inside the text
    // holds at any width; further breaks come from wrapping.
    column->addWidget(StepParts::wrappingText(promise, StepParts::font(15), ThemeColor::of(Role::textSecondary),
                                              Qt::AlignHCenter, 4));
    return hero;
}

QWidget* featureCard(const QString& icon, const QString& title, const QString& desc)
{
    // Only the radius is named; the rest of the look keeps its defaults.
    auto* card = new CardFrame({.radius = 14});
    // One fixed size keeps the three cards equal however long their texts are in either language.
    // Of the 165 in height, the margins take 40, the circle 38 and the gap below it 14, which
    // leaves 73 for the title and the description; a longer text needs a taller card.
    card->setFixedSize(260, 165);
    DropShadow::apply(*card, 0.02, 4, {0, 1});
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(StepParts::circleAround(new SymbolLabel(icon, 16, ThemeColor::of(Role::textPrimary)), 38,
                                              ThemeColor::of(Role::surfaceSubtle)),
                      0, Qt::AlignLeft);
    auto* texts = new QVBoxLayout;
    StepParts::tighten(*texts, 5);
    texts->addWidget(new TextLabel(title, StepParts::font(14, QFont::Bold), ThemeColor::of(Role::textPrimary)));
    texts->addWidget(
        StepParts::wrappingText(desc, StepParts::font(12), ThemeColor::of(Role::textSecondary), Qt::AlignLeft, 3));
    column->addLayout(texts);
    // Collects the height a short description leaves over, so the circles and titles line up
    // across the cards.
    column->addStretch(1);
    return card;
}

QWidget* featureCards()
{
    const QString recognizer = FileTranscriberViewModel::recognizerName;
    auto* cards = new QWidget;
    auto* row = new QHBoxLayout(cards);
    // With three cards of 260 and two gaps of 20 the row is 820 wide, which the step has to offer
    // besides its side margins.
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(20);
    row->addWidget(featureCard(
        u"lock.shield"_s, EllowmarchL10n::tr(u"100% Offline & Private"_s, u"100% Offline & Privat"_s),
        EllowmarchL10n::tr(u"Zero cloud dependency. Your voice and text never leave your computer."_s,
                           u"Null Cloud-Abhängigkeit. Deine Stimme und deine Texte verlassen deinen PC niemals."_s)));
    // The recognizer's name opens the sentence in both languages, so it stays outside the
    // translated part and each translation has to read on from it.
    row->addWidget(
        featureCard(u"cpu"_s, EllowmarchL10n::tr(u"CPU Inference"_s, u"CPU-Inferenz"_s),
                    recognizer + ' '
                        + EllowmarchL10n::tr(u"runs on the cores of your own CPU for imperceptible latency."_s,
                                             u"läuft auf den Kernen deiner eigenen CPU für unmerkliche Latenz."_s)));
    row->addWidget(
        featureCard(u"sparkles"_s, EllowmarchL10n::tr(u"Flawless Speech Flow"_s, u"Perfekter Sprachfluss"_s),
                    EllowmarchL10n::tr(u"Automatic punctuation, line breaks, numbers and email formatting."_s,
                                       u"Automatische Kommasetzung, Absätze, Zahlen- und E-Mail-Formatierung."_s)));
    return cards;
}

} // namespace

WelcomeStepView::WelcomeStepView(OnboardingSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    // The headline block spans the column so that its text can wrap, while the other two rows are
    // centred at their own width.
    QVBoxLayout* column = StepParts::stepColumn(*this, 28);
    column->addWidget(hero());
    column->addWidget(featureCards(), 0, Qt::AlignHCenter);
    column->addWidget(howItWorks(), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The key cap is that of the key in force, which may change while the step is shown.
QWidget* WelcomeStepView::howItWorks()
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    StepParts::tighten(*row, 10);
    row->addWidget(new TextLabel(EllowmarchL10n::tr(u"How it works:"_s, u"So einfach geht's:"_s),
                                 StepParts::font(13, QFont::Medium), ThemeColor::of(Role::textSecondary)));
    // The pointer is kept because the text is replaced later. It is set before the connection is
    // made, so the handler finds a key cap whenever it runs.
    keycap_ = new KeycapBadge(OnboardingSteps::keycapText(settings_.triggerKeyRaw()), 13, false);
    // The handler reads the key from the settings again, so the first text and later ones come
    // from the same source. Naming this view as the context ends the connection when the view is
    // destroyed.
    connect(&settings_, &OnboardingSettings::triggerKeyRawChanged, this,
            [this] { keycap_->setKeyText(OnboardingSteps::keycapText(settings_.triggerKeyRaw())); });
    row->addWidget(keycap_);
    row->addWidget(new TextLabel(
        EllowmarchL10n::tr(u"hold to talk, release to type."_s, u"gedrückt halten, sprechen und loslassen."_s),
        StepParts::font(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary)));
    return StepParts::surround(line, {.radius = 8}, QMargins(16, 9, 16, 9));
}
