#pragma once
// Helpers of the jigsaw puzzle tests: puzzle objects written as page XML,
// pictures whose every pixel tells where it lies, a shown page holding the
// puzzle in a window (so that touches reach it on the manual clock), and
// ways to move pieces: by a drag of the finger, or by setting a piece down
// on the board and asking the screen about the drop.
#include "tests/support/PageObjectFixture.h"

#include "components/exercise/PuzzlePieces.h"

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PuzzlePiecesComponent;
class PuzzleViewContorller;

namespace puzzletest {

constexpr const char* kTemplateClass = "com.kx.flex.components.objects.template::KXTemplateComponent";
constexpr const char* kPuzzleModule = "moduleuicomponent.multiMedia.game.puzzleGame::KXPuzzleGameUIComponent";

// One puzzle object as a "Container" element; `picture` goes under
// "ModuleData" only when given.
std::string puzzleObject(const std::string& id, gfx::Rect frame, const std::optional<std::string>& picture,
                         const std::string& container = "");

// The colour a picture made by writeGridPicture has at (x, y).
std::uint32_t pixelColour(int x, int y);
// A PNG of w × h pixels coloured by pixelColour (sub-folders are made).
void writeGridPicture(const std::string& path, int w, int h);

// The records file of an object id in the support folder.
std::string recordsFile(const std::string& id);

// A 768 × 1024 page in a window; the puzzle object "pz" of 768 × 576 (the
// design space at three quarters) shows a 300 × 220 picture.
struct PuzzlePage : testsupport::ShownPage {
    // Records the id left from an earlier test are removed first unless
    // keepRecords is set.
    explicit PuzzlePage(const std::string& id = "pz", bool withPicture = true, bool keepRecords = false);

    PuzzlePiecesComponent* component() const;
    PuzzleViewContorller& screen() const;

    // A point of the design space in window points.
    gfx::Point onScreen(gfx::Point design) const;
    // The window point at the middle of a view.
    static gfx::Point middleOf(const ui::View& view);
    // Starts a game and lets the pieces settle into the tray.
    void start();
    // Drags the piece by its middle to a point of the design space.
    void dragPiece(MultiJigImageView& piece, gfx::Point design);
    // Sets the piece down on the board with its centre at a point of the
    // design space and asks the screen about the drop, as a touch end does.
    bool dropAt(MultiJigImageView& piece, gfx::Point design);
    // Drops every piece of the game on its own cell.
    void completeByDrops();

    std::string id;
};

// The middle of a piece's own cell on the current grid of the screen.
gfx::Point cellMiddle(const PuzzleViewContorller& screen, const MultiJigImageView& piece);

} // namespace puzzletest
