#pragma once
// The photo gallery's own pictures, shown over its black full-screen
// backdrop: the top bar's close button (32 × 32) and share button (36 × 36),
// each in a normal ("Up") and a pressed ("Down") form, and the sound icon
// (60 × 60) the sound's round progress indicator turns over. The gallery
// loads them by name from the resources root like the panels' pictures.
#include "tools/artmaker/Artwork.h"

#include <vector>

namespace artmaker {

// Appends the gallery's pictures to the catalogue.
void addGalleryPictures(std::vector<Picture>& out);

// The picture drawn at scale 1 or 2 when it is one of the gallery's
// pictures; none otherwise.
gfx::ImagePtr drawGalleryPicture(const Picture& picture, int scale);

} // namespace artmaker
