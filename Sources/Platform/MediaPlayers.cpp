/*
 * Creates a separate MprisMediaPlayers on each call, owned by the caller.
 */
#include "Platform/MediaPlayers.h"

#include "Platform/Linux/MprisMediaPlayers.h"

std::shared_ptr<MediaPlayers> MediaPlayers::makeDefault()
{
    return std::make_shared<MprisMediaPlayers>();
}
