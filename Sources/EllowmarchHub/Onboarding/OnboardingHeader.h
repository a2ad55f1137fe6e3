#pragma once

#include <QWidget>

#include <vector>

class ModelStatusBadge;
class ModelStatusManager;
class StepBreadcrumb;

// The wizard's header: the product's mark and name, the names of the five steps with the
// one shown marked, and the speech model's state.
class OnboardingHeader : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingHeader(ModelStatusManager& modelStatus, QWidget* parent = nullptr);

    void showStep(int currentStep);
    const std::vector<StepBreadcrumb*>& breadcrumbs() const { return breadcrumbs_; }
    const ModelStatusBadge& badge() const { return *badge_; }

private:
    std::vector<StepBreadcrumb*> breadcrumbs_;
    ModelStatusBadge* badge_;
};
