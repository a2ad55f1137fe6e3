/*
 * Checks that the two known sound names yield a playable object, while another name or a path
 * ending in a known one yields none.
 */
#include "Platform/Linux/QtSystemSounds.h"

#include <gtest/gtest.h>

namespace {

TEST(QtSystemSounds, KnowsTheProgramsTwoFeedbackSoundsAndNothingElse)
{
    QtSystemSounds sounds;
    for (const char* name : {"Pop", "Tink"}) {
        auto sound = sounds.named(name);
        ASSERT_TRUE(sound) << name;
        sound->setVolume(0.6);
        sound->play();
        sound->stop();
    }
    EXPECT_FALSE(sounds.named("Basso"));
    EXPECT_FALSE(sounds.named("../Sounds/Pop"));
}

} // namespace
