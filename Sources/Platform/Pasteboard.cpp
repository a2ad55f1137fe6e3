#include "Platform/Pasteboard.h"

#include "Platform/Linux/QtPasteboard.h"

namespace {
Pasteboard* generalOverride = nullptr;
}

Pasteboard& Pasteboard::general()
{
    if (generalOverride)
        return *generalOverride;
    static QtPasteboard clipboard;
    return clipboard;
}

void Pasteboard::setGeneral(Pasteboard* pasteboard)
{
    generalOverride = pasteboard;
}
