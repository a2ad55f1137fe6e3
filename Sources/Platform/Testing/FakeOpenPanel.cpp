/*
 * Notes the options of each run and returns the preset answer without showing anything.
 */
#include "Platform/Testing/FakeOpenPanel.h"

FakeOpenPanel::FakeOpenPanel()
{
    OpenPanel::setShared(this);
}

FakeOpenPanel::~FakeOpenPanel()
{
    OpenPanel::setShared(nullptr);
}

std::optional<QString> FakeOpenPanel::run(const Options& options)
{
    shown_.append(options);
    return answer_;
}
