#pragma once
// Sound files made by the tests themselves: WAV bytes written by hand and
// compressed files encoded with libavcodec.
#include <string>
#include <vector>

namespace media::testing {

// A folder for the current test program's files.
std::string scratchDir();
// Writes bytes to scratchDir()/name and returns the path.
std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes);

// 16-bit PCM WAV bytes of a sine wave.
std::vector<unsigned char> sineWav(double seconds, int rate, double frequency, double amplitude,
                                   int channels = 1);
std::string writeSineWav(const std::string& name, double seconds, int rate = 8000,
                         double frequency = 440.0, double amplitude = 0.5);

// Encodes a mono sine with libavcodec into the given container ("mp3",
// "adts", "ipod"). Empty when this FFmpeg build has no such encoder.
std::string encodeSine(const std::string& name, const char* muxer, const char* encoder,
                       double seconds, int rate = 44100, double frequency = 440.0);

} // namespace media::testing
