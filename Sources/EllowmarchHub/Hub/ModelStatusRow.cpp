/*
 * Lays out a dot and a label above a failure block of reason and retry button, and fills them from
 * the status manager it is given. One slot rereads the whole state on any of three change signals,
 * so their order does not matter. Painting takes the dot's colour from the readiness that slot
 * stored and its place from the laid-out spacer.
 */
#include "EllowmarchHub/Hub/ModelStatusRow.h"

#include "EllowmarchHub/Components/TryAgainButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int dotSize = 6;
constexpr int dotSpacing = 6;

} // namespace

ModelStatusRow::ModelStatusRow(ModelStatusManager& modelStatus, QWidget* parent)
    : QWidget(parent),
      modelStatus_(modelStatus),
      label_(new TextLabel({}, HubFont::system(11, QFont::Medium), {})),
      dot_(new QWidget),
      reason_(new TextLabel({}, HubFont::system(10), ThemeColor::of(EllowmarchTheme::Role::textSecondary))),
      retry_(new TryAgainButton(11))
{
    dot_->setFixedSize(dotSize, dotSize);
    auto* row = new QHBoxLayout;
    row->setSpacing(dotSpacing);
    row->addWidget(dot_);
    row->addWidget(label_, 1);

    reason_->setWordWrap(true);
    reason_->setExtraLineSpacing(1);
    auto* failure = new QVBoxLayout;
    // Indents the failure block by 6 + 6 = 12 pixels, so that the reason and the button start
    // below the label and not below the dot.
    failure->setContentsMargins(dotSize + dotSpacing, 0, 0, 0);
    failure->setSpacing(8);
    failure->addWidget(reason_);
    failure->addWidget(retry_, 0, Qt::AlignLeft);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 0, 14, 12);
    column->setSpacing(4);
    column->addLayout(row);
    column->addLayout(failure);
    // Comes after the layouts have made this row the parent of the widgets: setVisible(true) on a
    // widget without a parent would open it as a window of its own. The signals report only later
    // changes, so the first state is read here.
    showStatus();
    connect(&modelStatus_, &ModelStatusManager::isReadyChanged, this, &ModelStatusRow::showStatus);
    connect(&modelStatus_, &ModelStatusManager::shortStatusLabelChanged, this, &ModelStatusRow::showStatus);
    connect(&modelStatus_, &ModelStatusManager::statusDescriptionChanged, this, &ModelStatusRow::showStatus);
}

void ModelStatusRow::showStatus()
{
    ready_ = modelStatus_.isReady();
    if (ready_) {
        label_->setText(
            EllowmarchL10n::tr(QString::fromUtf8("CPU · 100% Local"), QString::fromUtf8("CPU · 100% Lokal")));
        label_->setColor(ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    } else {
        label_->setText(modelStatus_.shortStatusLabel());
        label_->setColor(ThemeColor::of(SystemColor::orange));
    }
    const bool failed = modelStatus_.hasFailed();
    reason_->setText(failed ? modelStatus_.statusDescription() : QString());
    reason_->setVisible(failed);
    retry_->setVisible(failed);
    // The dot is painted by the row itself, so new label texts alone would not recolour it.
    update();
}

bool ModelStatusRow::showsFailure() const
{
    // Asks for the flag showStatus() set, not for visibility on screen, so the answer also holds
    // while the window is closed.
    return !reason_->isHidden();
}

// The dot is drawn here, over the place its spacer widget holds in the row.
void ModelStatusRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColors::color(ready_ ? SystemColor::green : SystemColor::orange));
    painter.drawEllipse(QRectF(dot_->geometry()));
}
