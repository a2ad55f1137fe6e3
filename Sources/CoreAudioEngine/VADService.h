#pragma once

#include <span>
#include <vector>

// Silence trimming and speech detection on a finished recording, by the short-time
// energy (root mean square) of fixed frames counted from the first sample. A frame is
// loud when the threshold is strictly below its energy; a NaN energy is quiet.
namespace VADService {

// True once three frames of 512 samples were loud without two quiet frames in a row
// between them.
bool hasSpeech(std::span<const float> samples, float energyThreshold);

// From the first to the last loud frame of 320 samples, widened on both sides by the
// padding (not negative) and kept inside the input; the input itself when no frame
// is loud or nothing is cut.
std::vector<float> trimSilence(std::vector<float> samples, int sampleRate, float energyThreshold,
                               double paddingDuration);

} // namespace VADService
