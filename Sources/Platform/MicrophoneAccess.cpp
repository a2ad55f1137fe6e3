#include "Platform/MicrophoneAccess.h"

#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/SharedInstance.h"

MicrophoneAccess& MicrophoneAccess::shared()
{
    return SharedInstance<MicrophoneAccess>::get([] { return new PulseAudioMicrophoneAccess; });
}

void MicrophoneAccess::setShared(MicrophoneAccess* access)
{
    SharedInstance<MicrophoneAccess>::replace(access);
}
