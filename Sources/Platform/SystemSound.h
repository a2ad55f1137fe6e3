#pragma once

// One short sound of the system, ready to play. Main thread.
class SystemSound {
public:
    virtual ~SystemSound() = default;

    // 0 to 1.
    virtual void setVolume(double volume) = 0;
    // Ends the sound at once if it plays.
    virtual void stop() = 0;
    // Plays from the beginning and returns at once.
    virtual void play() = 0;
};
