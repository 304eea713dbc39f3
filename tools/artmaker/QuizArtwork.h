#pragma once
// The quiz's and the jigsaw puzzle's own pictures.
//
// Quiz: the break line under a question (810 × 4, stretched across the
// quiz), the answer select buttons (22 × 22: normal, pressed, chosen, chosen
// and right, chosen and wrong), the previous and next buttons (29 × 28), the
// sound button's play and stop pictures (50 × 50, a dark disc of radius 14
// in the middle, leaving the band from radius 16 out clear for the progress
// ring drawn over it) and the loading spinner (44 × 44).
//
// Puzzle, laid out on its 1024 × 768 screen: the background (the board
// frame round (213, 123, 597, 441), the clock, finish-time and best-time
// plates on the left and the tray along the bottom), the grid buttons
// (112 × 46, with their grid of 2 × 3, 3 × 4 or 4 × 6 cells), the show-picture
// star button (112 × 46), the round start button (150 × 150), the board's
// grid lines (597 × 2 and 2 × 441), the confirmation and finish popups
// (444 × 217 and 457 × 325) and their OK and cancel buttons (151 × 45). Each
// button comes with its pressed form; the cancel button's pressed form keeps
// the name the puzzle loads it by, "puzzle-cencel-pressed.png".
//
// The quiz and the puzzle load them by name from the resources root like the
// panels' pictures.
#include "tools/artmaker/Artwork.h"

#include <vector>

namespace artmaker {

// Appends the quiz's and the puzzle's pictures to the catalogue.
void addQuizPictures(std::vector<Picture>& out);

// The picture drawn at scale 1 or 2 when it is one of the quiz's or the
// puzzle's pictures; none otherwise.
gfx::ImagePtr drawQuizPicture(const Picture& picture, int scale);

} // namespace artmaker
