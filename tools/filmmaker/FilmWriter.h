#pragma once
// Writes short test films with FFmpeg's own encoders (MPEG-4 Part 2 pictures,
// AAC sound), for the sample publication and for tests that need a real film
// to decode. The container follows the file's extension (".mp4", ".mkv").
#include <string>

namespace filmmaker {

struct FilmSpec {
    double seconds = 2.0;
    int width = 320;
    int height = 240;
    int fps = 25;
    // A tone under the picture; none when false.
    bool sound = true;
    double toneHz = 440.0;
};

// False (with the reason in `error`) when the film could not be written.
bool writeFilm(const std::string& path, const FilmSpec& spec, std::string* error = nullptr);

} // namespace filmmaker
