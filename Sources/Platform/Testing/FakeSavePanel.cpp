/*
 * Notes the options of each run and returns the preset answer without showing anything.
 */
#include "Platform/Testing/FakeSavePanel.h"

FakeSavePanel::FakeSavePanel()
{
    SavePanel::setShared(this);
}

FakeSavePanel::~FakeSavePanel()
{
    SavePanel::setShared(nullptr);
}

std::optional<QString> FakeSavePanel::run(const Options& options)
{
    shown_.append(options);
    return answer_;
}
