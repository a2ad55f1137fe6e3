/*
 * Forwards the shared microphone access to SharedInstance: lookup passes a name, installation
 * passes the pointer.
 */
#include "Platform/MicrophoneAccess.h"

#include "Base/SharedInstance.h"

MicrophoneAccess& MicrophoneAccess::shared()
{
    return SharedInstance<MicrophoneAccess>::get("MicrophoneAccess");
}

void MicrophoneAccess::setShared(MicrophoneAccess* access)
{
    SharedInstance<MicrophoneAccess>::install(access);
}
