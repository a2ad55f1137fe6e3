/*
 * Hands lookup and installation of the process-wide decoder over to SharedInstance.
 */
#include "Platform/MediaDecoder.h"

#include "Base/SharedInstance.h"

MediaDecoder& MediaDecoder::shared()
{
    return SharedInstance<MediaDecoder>::get("MediaDecoder");
}

void MediaDecoder::setShared(MediaDecoder* decoder)
{
    SharedInstance<MediaDecoder>::install(decoder);
}
