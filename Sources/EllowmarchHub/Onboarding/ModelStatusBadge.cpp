/*
 * Keeps a small dot and a label in step with the speech model. Readiness and the short status can
 * change independently, so both signals lead to showStatus, which reads the manager again each
 * time and does not depend on their order. The green dot and the empty label made in the
 * constructor last only until its closing call to showStatus.
 */
#include "EllowmarchHub/Onboarding/ModelStatusBadge.h"

#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "LocalInference/ModelStatusManager.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

ModelStatusBadge::ModelStatusBadge(ModelStatusManager& modelStatus, QWidget* parent)
    : CardFrame({.radius = 12}, parent),
      modelStatus_(modelStatus),
      dot_(StepParts::circle(6, ThemeColor::of(SystemColor::green))),
      label_(new TextLabel({}, StepParts::font(11, QFont::Medium), {}))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(label_);
    connect(&modelStatus_, &ModelStatusManager::isReadyChanged, this, &ModelStatusBadge::showStatus);
    connect(&modelStatus_, &ModelStatusManager::shortStatusLabelChanged, this, &ModelStatusBadge::showStatus);
    showStatus();
}

QString ModelStatusBadge::text() const
{
    return label_->text();
}

void ModelStatusBadge::showStatus()
{
    const bool ready = modelStatus_.isReady();
    const SystemColor signal = ready ? SystemColor::green : SystemColor::orange;
    // The radius of 3 is half of the 6 the dot was made with, which keeps it round under the new
    // look.
    dot_->setLook({.fill = ThemeColor::of(signal), .border = {}, .borderWidth = 0, .radius = 3});
    label_->setText(ready ? u"100% Offline (CPU)"_s : modelStatus_.shortStatusLabel());
    // While the model is not ready the text shares the dot's orange; afterwards it steps back to
    // the quiet secondary colour.
    label_->setColor(ready ? ThemeColor::of(EllowmarchTheme::Role::textSecondary) : ThemeColor::of(signal));
}
