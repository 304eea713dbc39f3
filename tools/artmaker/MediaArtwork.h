#pragma once
// The media objects' own pictures:
//   - the sound's 44 × 44 play symbol: "audioPlay.png" while it is stopped
//     (a speaker with a play mark), "jz_ (1).png" while it plays and the 60
//     frames "jz_  (2).png" to "jz_  (61).png" of its animation (a speaker
//     whose sound waves swell and fade; the names keep their blanks);
//   - the sound's control bar: "controlBarPlay.png" and "controlBarPause.png"
//     (30 × 30) and the slider's thumb "progressDot.png" (16 × 16);
//   - the film's default cover "Video.png" (a film strip, 320 × 240, filled
//     into the object) and its 60 × 60 play button "audio_play.png";
//   - the camera's 62 × 62 buttons: the shutter "camera.png", pressed
//     "camerad.png" and taking "camerastop.png", the switch "cameraswitch.png"
//     and pressed "cameraswitchd.png";
//   - the EPUB screen's page slider: the thumb "slider_ball.png" (24 × 24)
//     and its track, "orangeSlide.png" left of the thumb and
//     "yellowSlide.png" right of it (21 × 9, stretched along x with 10-point
//     caps).
// The objects load them by name from the resources root like the panels'
// pictures.
#include "tools/artmaker/Artwork.h"

#include <string>
#include <vector>

namespace artmaker {

// The number of frames of the play symbol's animation after its first
// picture, and the name of frame i (2 to 61).
inline constexpr int kSoundFrames = 60;
std::string soundFrameName(int i);

// Appends the media pictures to the catalogue.
void addMediaPictures(std::vector<Picture>& out);

// The picture drawn at scale 1 or 2 when it is one of the media pictures;
// none otherwise.
gfx::ImagePtr drawMediaPicture(const Picture& picture, int scale);

} // namespace artmaker
