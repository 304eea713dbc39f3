/*
 * Builds the puzzle objects, pictures and shown page that the puzzle tests run on, and moves
 * pieces for them. The page's constructor settles the records file and the picture before it loads
 * the XML, so the screen is built from both. After that there are two ways to move a piece: a drag
 * turns design points into window points and goes through the touch handling, while a drop places
 * the piece in design points and asks the screen directly.
 */
#include "PuzzleFixture.h"

#include "components/exercise/PuzzlePiecesComponent.h"
#include "components/exercise/PuzzleRecords.h"
#include "components/exercise/PuzzleViewContorller.h"

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <sstream>

namespace puzzletest {

std::string puzzleObject(const std::string& id, gfx::Rect frame, const std::optional<std::string>& picture,
                         const std::string& container) {
    std::ostringstream s;
    s << "<Container><ID>" << id << "</ID><X>" << frame.origin.x << "</X><Y>" << frame.origin.y << "</Y><Width>"
      << frame.size.width << "</Width><Height>" << frame.size.height << "</Height><Rotation>0</Rotation>"
      << container << "<Component><ClassName>" << kTemplateClass << "</ClassName><Data><ModuleID>" << kPuzzleModule
      << "</ModuleID><ModuleData>";
    if (picture) s << "<sourceID>" << *picture << "</sourceID>";
    s << "</ModuleData></Data></Component></Container>";
    return s.str();
}

std::uint32_t pixelColour(int x, int y) {
    // Bits 16 to 23 and 8 to 15 take the low bytes of x and y, and the lowest byte packs their
    // high parts. (299, 219) gives 0xff2bdb10, and colours stay distinct while x and y are below
    // 4096.
    return 0xff000000u | (std::uint32_t(x & 0xff) << 16) | (std::uint32_t(y & 0xff) << 8) |
           std::uint32_t(((x >> 8) << 4) | (y >> 8));
}

void writeGridPicture(const std::string& path, int w, int h) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = pixelColour(x, y);
    auto image = gfx::Image::fromPixels(gfx::PixelSize{w, h}, std::move(pixels));
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(image);
    base::Files::createDirectories(base::Files::deletingLastComponent(path));
    ASSERT_TRUE(base::Files::writeAtomic(path, image->encodePng()));
}

std::string recordsFile(const std::string& id) { return base::Files::support() + "/puzzle-" + id; }

PuzzlePage::PuzzlePage(const std::string& objectId, bool withPicture, bool keepRecords) : id(objectId) {
    // An id that names no file, such as "../x", has no path and nothing to remove.
    if (!keepRecords)
        if (auto path = puzzle::recordsPath(id)) base::Files::remove(*path);
    if (withPicture) writeGridPicture(folder() + "/pic/board.png", 300, 220);
    pc->loadEntity(testsupport::pageOf({puzzleObject(id, gfx::Rect{0, 0, 768, 576}, "pic/board.png")}));
    base::RunLoop::main().runUntilIdle();
}

PuzzlePiecesComponent* PuzzlePage::component() const {
    auto k = object(id);
    return k ? dynamic_cast<PuzzlePiecesComponent*>(k->component.get()) : nullptr;
}

PuzzleViewContorller& PuzzlePage::screen() const { return *component()->controller; }

gfx::Point PuzzlePage::onScreen(gfx::Point design) const {
    return screen().screenView->convertPointTo(design, nullptr);
}

gfx::Point PuzzlePage::middleOf(const ui::View& view) {
    const gfx::Rect b = view.bounds();
    return view.convertPointTo(b.center(), nullptr);
}

void PuzzlePage::start() {
    screen().btnClickStart();
    // These 1.25 s count as playing time, so a caller that times a game subtracts them.
    run(1.25);
}

void PuzzlePage::dragPiece(MultiJigImageView& piece, gfx::Point design) {
    ui::Touches::drag(middleOf(piece), onScreen(design), 0.5, 10);
    run(0.5);
}

bool PuzzlePage::dropAt(MultiJigImageView& piece, gfx::Point design) {
    auto& s = screen();
    // The last correct drop makes the screen let go of its pieces; this reference keeps the piece
    // alive through the call.
    auto strong = std::static_pointer_cast<MultiJigImageView>(piece.shared_from_this());
    // A centre is relative to the superview, so the piece has to be on the screen's view before it
    // gets a design point.
    s.screenView->addSubview(strong);
    piece.setCenter(design);
    return s.isRightGrid(piece);
}

void PuzzlePage::completeByDrops() {
    // A copy, because the completing drop empties the screen's own list during the loop.
    const auto pieces = screen().imagePieces;
    for (const auto& piece : pieces) dropAt(*piece, cellMiddle(screen(), *piece));
}

gfx::Point cellMiddle(const PuzzleViewContorller& screen, const MultiJigImageView& piece) {
    return puzzle::cellRect(screen.rowcount, screen.columncount, piece.grid_x, piece.grid_y).center();
}

} // namespace puzzletest
