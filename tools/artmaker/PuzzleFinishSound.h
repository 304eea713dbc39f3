#pragma once
// The sound the jigsaw puzzle plays when its last piece snaps: three bell
// notes rising a major chord, each struck 0.15 s after the one before and
// ringing out, the last held longest. Computed, so every build writes the
// same sound.
#include <vector>

namespace artmaker {

class PuzzleFinishSound {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr double kSeconds = 1.0;
    // Where the puzzle looks for it, directly under the resources root.
    static constexpr const char* kFileName = "puzzle-finish.mp3";
    // The notes' pitches (C6, E6, G6) and their onsets.
    static constexpr double kNotes[3] = {1046.50, 1318.51, 1567.98};
    static constexpr double kStep = 0.15;

    // Mono samples in [-1, 1], kSeconds long, peaking at 0.4.
    static std::vector<float> samples();
};

} // namespace artmaker
