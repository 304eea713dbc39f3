#pragma once
// The exercises' own pictures: the line-matching dots (15 × 15, plain and
// lit) and the colouring screen's drawing board, laid out on a 1024 × 768
// board: its background, the edit panel framing the painting surface, the
// sixteen crayon buttons of the two palette columns, the eraser and the
// clean and save buttons. The exercises load them by name from the resources
// root like the panels' pictures.
#include "platform/gfx/Color.h"
#include "tools/artmaker/Artwork.h"

#include <vector>

namespace artmaker {

// A crayon button of the palette and the colour it shows (the colour the
// brush paints when it is chosen).
struct PaletteButton {
    const char* name;
    gfx::Color colour;
    // The left column pokes out of the left edge of the board, its crayons
    // pointing right; the right column out of the right edge, pointing left.
    bool leftColumn;
};

// The sixteen crayons, the left column top to bottom, then the right column.
const std::vector<PaletteButton>& paletteButtons();

// Appends the exercises' pictures to the catalogue.
void addExercisePictures(std::vector<Picture>& out);

// The picture drawn at scale 1 or 2 when it is one of the exercises'
// pictures; none otherwise.
gfx::ImagePtr drawExercisePicture(const Picture& picture, int scale);

} // namespace artmaker
