/*
 * Lays out one row with the mark and name at the left, the step names in the middle and the
 * model's state at the right. The breadcrumbs are stored in step order, and showStep relies on
 * that to colour them for the step shown. The badge follows the model on its own and needs no call
 * from here.
 */
#include "EllowmarchHub/Onboarding/OnboardingHeader.h"

#include "EllowmarchHub/Components/EllowmarchLogoView.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/ModelStatusBadge.h"
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "EllowmarchHub/Onboarding/StepBreadcrumb.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

OnboardingHeader::OnboardingHeader(ModelStatusManager& modelStatus, QWidget* parent)
    : QWidget(parent), badge_(new ModelStatusBadge(modelStatus))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(40, 24, 40, 18);
    row->setSpacing(16);

    auto* mark = new QHBoxLayout;
    StepParts::tighten(*mark, 9);
    mark->addWidget(new EllowmarchLogoView(22), 0, Qt::AlignVCenter);
    mark->addWidget(new TextLabel(u"Ellowmarch"_s, HubFont::system(15, QFont::Bold, HubFont::Design::rounded),
                                  ThemeColor::of(Role::textPrimary)),
                    0, Qt::AlignVCenter);
    row->addLayout(mark);
    // This stretch and its twin after the breadcrumbs share the spare width equally. The
    // breadcrumbs are thus centred between the name and the badge, not in the window, and shift a
    // little when the badge's text changes length.
    row->addStretch(1);

    auto* crumbs = new QHBoxLayout;
    StepParts::tighten(*crumbs, 12);
    // The order here is the order of the steps. A new step needs its title at the matching place,
    // or the wrong name is marked.
    const QString titles[] = {u"START"_s, EllowmarchL10n::tr(u"PERMISSIONS"_s, u"BERECHTIGUNGEN"_s),
                              EllowmarchL10n::tr(u"LANGUAGE"_s, u"SPRACHE"_s),
                              EllowmarchL10n::tr(u"DICTATION KEY"_s, u"DIKTIER-TASTE"_s),
                              EllowmarchL10n::tr(u"TRY IT"_s, u"PROBIEREN"_s)};
    for (const QString& title : titles) {
        // Puts a dot before each title except the first, so five titles get four dots. The test
        // has to run before the new breadcrumb is added.
        if (!breadcrumbs_.empty()) {
            crumbs->addWidget(
                new TextLabel(u"·"_s, StepParts::font(14, QFont::Bold), ThemeColor::of(Role::textSecondary, 0.4)), 0,
                Qt::AlignVCenter);
        }
        breadcrumbs_.push_back(new StepBreadcrumb(title));
        crumbs->addWidget(breadcrumbs_.back(), 0, Qt::AlignVCenter);
    }
    row->addLayout(crumbs);
    row->addStretch(1);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

// Steps count from 1 and the vector from 0, so step 3 is found at index 2. Every breadcrumb is set
// on each call, which makes going back work like going on.
void OnboardingHeader::showStep(int currentStep)
{
    for (int step = 1; step <= static_cast<int>(breadcrumbs_.size()); ++step)
        breadcrumbs_[step - 1]->setState(OnboardingSteps::breadcrumbState(step, currentStep));
}
