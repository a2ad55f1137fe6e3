#include "Support/Linux/RealDesktop.h"

RealDesktop::RealDesktop()
{
    Scheduler::setMain(&scheduler_);
    Workspace::setShared(&workspace_);
    Accessibility::setShared(&accessibility_);
    Pasteboard::setGeneral(&pasteboard_);
    SyntheticKeyboard::setShared(&keyboard_);
}

RealDesktop::~RealDesktop()
{
    SyntheticKeyboard::setShared(nullptr);
    Pasteboard::setGeneral(nullptr);
    Accessibility::setShared(nullptr);
    Workspace::setShared(nullptr);
    Scheduler::setMain(nullptr);
}
