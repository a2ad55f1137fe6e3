#pragma once

// The music players that a dictation pauses, in the order they are handled.
enum class MediaPlayer {
    spotify,
    music,
};
