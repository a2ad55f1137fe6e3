#include "EllowmarchHub/Hub/ModelStatusRow.h"

#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QPainter>

ModelStatusRow::ModelStatusRow(ModelStatusManager& modelStatus, QWidget* parent)
    : QWidget(parent),
      modelStatus_(modelStatus),
      label_(new TextLabel({}, HubFont::system(11, QFont::Medium), {})),
      dot_(new QWidget)
{
    dot_->setFixedSize(6, 6);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 12);
    row->setSpacing(6);
    row->addWidget(dot_);
    row->addWidget(label_, 1);
    showStatus();
    connect(&modelStatus_, &ModelStatusManager::isReadyChanged, this, &ModelStatusRow::showStatus);
    connect(&modelStatus_, &ModelStatusManager::shortStatusLabelChanged, this, &ModelStatusRow::showStatus);
}

void ModelStatusRow::showStatus()
{
    ready_ = modelStatus_.isReady();
    if (ready_) {
        label_->setText(EllowmarchL10n::tr(QString::fromUtf8("Apple Neural Engine · 100% Local"),
                                           QString::fromUtf8("Apple Neural Engine · 100% Lokal")));
        label_->setColor(ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    } else {
        label_->setText(modelStatus_.shortStatusLabel());
        label_->setColor(ThemeColor::of(SystemColor::orange));
    }
    update();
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
