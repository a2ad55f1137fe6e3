/*
 * Routes general() and setGeneral() to one SharedInstance<Pasteboard>, so callers need no pointer.
 */
#include "Platform/Pasteboard.h"

#include "Base/SharedInstance.h"

Pasteboard& Pasteboard::general()
{
    return SharedInstance<Pasteboard>::get("Pasteboard");
}

void Pasteboard::setGeneral(Pasteboard* pasteboard)
{
    SharedInstance<Pasteboard>::install(pasteboard);
}
