// The jigsaw puzzle's pieces: the record and its factory rows, the cutting
// of a picture into columns of pieces, the whole-number cells of the board,
// the shuffle, the tray layout, the snap target of a cell, and pieces
// dragged by the finger out of the tray onto the board.
#include "components/exercise/PuzzlePieces.h"
#include "components/exercise/PuzzlePiecesComponent.h"
#include "components/exercise/PuzzlePiecesEntity.h"
#include "components/exercise/PuzzleViewContorller.h"

#include "PuzzleFixture.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>
#include <utility>

using namespace puzzletest;

// A missing and an empty sourceID both give an empty picture name, and the screen is still made in
// either case.
TEST(PuzzlePiecesEntity, ReadsThePictureNameAndTheFactoriesMakeThePuzzle) {
    EXPECT_EQ(KXContainerCreator::entityClassName("Component", std::string(kPuzzleModule)), "PuzzlePiecesEntity");
    for (const auto& [picture, img] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, ""}, {"pic/a.png", "pic/a.png"}, {"", ""}}) {
        auto record = testsupport::decodeRecord(puzzleObject("o", gfx::Rect{0, 0, 1024, 768}, picture));
        ASSERT_TRUE(record);
        // typeid compares the exact dynamic type, so a derived or sibling record fails here,
        // before the static_cast relies on it.
        ASSERT_EQ(typeid(*record), typeid(PuzzlePiecesEntity));
        EXPECT_EQ(static_cast<PuzzlePiecesEntity&>(*record).img, img);
        auto component = ComponentCreator::createComponent(record);
        ASSERT_TRUE(component);
        ASSERT_EQ(typeid(*component), typeid(PuzzlePiecesComponent));
        auto* puzzleComponent = static_cast<PuzzlePiecesComponent*>(component.get());
        ASSERT_TRUE(puzzleComponent->controller);
        EXPECT_EQ(component->uicomponent, puzzleComponent->controller->view()) << "the screen's view is the object's";
        EXPECT_EQ(puzzleComponent->controller->entityID, "o");
    }
    // Another record gets no screen.
    auto other = base::make<PuzzlePiecesComponent>();
    // A plain container record is not a puzzle record, so the component has to stay without
    // controller and view instead of reading a picture name from it.
    other->initWithEntity(std::make_shared<KXContainerEntity>());
    EXPECT_FALSE(other->controller);
    EXPECT_FALSE(other->uicomponent);
}

TEST(PuzzleBoard, CellsHaveWholeNumberSizesAndTheSnapTargetIsTheHalfOpenMiddle70Percent) {
    struct Grid {
        int rows, columns;
        float width, height;
    } grids[] = {{2, 3, 199, 220}, {3, 4, 149, 147}, {4, 6, 99, 110}};
    for (const Grid& g : grids) {
        // The board of 597 × 441 is divided and rounded down: for 2 × 3, 597 / 3 = 199 and 441 / 2
        // = 220.5 becomes 220; for 4 × 6, 99.5 becomes 99 and 110.25 becomes 110.
        EXPECT_EQ(puzzle::cellSize(g.rows, g.columns), (gfx::Size{g.width, g.height})) << g.rows << "x" << g.columns;
        // The last cell ends up to 3 points short of the board's edges.
        const gfx::Rect last = puzzle::cellRect(g.rows, g.columns, g.columns - 1, g.rows - 1);
        EXPECT_EQ(last, (gfx::Rect{213 + (g.columns - 1) * g.width, 123 + (g.rows - 1) * g.height, g.width, g.height}));
        // The widest gap is that of 4 × 6: the last cell ends at 213 + 6 × 99 = 807, while the
        // board ends at 810.
        EXPECT_LE(puzzle::kBoardX + puzzle::kBoardWidth - last.maxX(), 3.0f);
        EXPECT_LE(puzzle::kBoardY + puzzle::kBoardHeight - last.maxY(), 3.0f);
    }

    // The 2 × 3 cell of column 1, row 1: (412, 343, 199, 220); its target
    // runs from 15 % to 85 % along each side, left and top edges inside.
    const gfx::Rect cell = puzzle::cellRect(2, 3, 1, 1);
    ASSERT_EQ(cell, (gfx::Rect{412, 343, 199, 220}));
    const float midY = cell.midY(), midX = cell.midX();
    // Each helper moves the point along one axis and holds the other at the cell's middle, so a
    // case can fail for one side of the target only.
    auto atX = [&](float share) { return gfx::Point{cell.origin.x + cell.size.width * share, midY}; };
    auto atY = [&](float share) { return gfx::Point{midX, cell.origin.y + cell.size.height * share}; };
    struct Case {
        gfx::Point centre;
        bool snaps;
        const char* what;
    } cases[] = {
        {atX(0.20f), true, "20 % from the left"},
        {atX(0.10f), false, "10 % from the left"},
        {atX(0.15f), true, "on the left edge of the target"},
        {atX(0.85f), false, "on the right edge of the target"},
        {atX(0.849f), true, "just inside the right edge"},
        {atY(0.15f), true, "on the top edge"},
        {atY(0.85f), false, "on the bottom edge"},
        {cell.center(), true, "the middle"},
        {puzzle::cellRect(2, 3, 0, 1).center(), false, "the middle of the neighbouring cell"},
    };
    // In numbers the target reaches from x 441.85 to 581.15 and from y 376 to 530. A share of 0.20
    // lies at x 451.8 and snaps, 0.10 lies at 431.9 and does not. The neighbour's middle, at x
    // 312.5, is far outside.
    for (const Case& c : cases) EXPECT_EQ(puzzle::inSnapTarget(c.centre, cell), c.snaps) << c.what;
}

TEST(PuzzleBoard, TheTrayContentIsCentredWhileItFitsAndStartsAtTheLeftOtherwise) {
    struct Case {
        int pieces;
        gfx::Rect frame;
    } cases[] = {
        {6, {122, 5, 780, 90}},      // 135 × 6 − 30
        {5, {189.5f, 5, 645, 90}},
        {1, {459.5f, 5, 105, 90}},
        {24, {0, 5, 3210, 90}},
        {8, {0, 5, 1050, 90}},       // just wider than the tray
        {0, {512, 5, 0, 90}},
    };
    // A piece takes 105 points and a gap 30, so n pieces need 135 × n − 30. Six need 780 and start
    // at (1024 − 780) / 2 = 122. Eight need 1050, which no longer fits, so they start at 0 and not
    // at −13. No pieces give width 0, not −30.
    for (const Case& c : cases) EXPECT_EQ(puzzle::trayContentFrame(c.pieces, 1024), c.frame) << c.pieces;
}

TEST(PuzzleShuffle, ExchangesFromTheLastIndexDownWithTheSourceModuloTheIndexPlusOne) {
    struct Case {
        std::vector<std::uint32_t> source;
        std::vector<int> order;
    } cases[] = {
        {{0}, {1, 2, 3, 4, 5, 0}},
        {{1000}, {2, 3, 1, 5, 0, 4}},
        {{5, 4, 3, 2, 1}, {0, 1, 2, 3, 4, 5}},   // each j equals i: nothing moves
        {{4, 0, 0, 0, 0}, {1, 2, 3, 5, 0, 4}},
    };
    // Traced for 1000: index 5 draws 1000 % 6 = 4 and changes places with 4, index 4 draws 0,
    // index 3 draws 0, index 2 draws 1000 % 3 = 1 and index 1 draws 0. That turns 0 1 2 3 4 5 into
    // 2 3 1 5 0 4.
    for (const Case& c : cases) {
        std::vector<int> items{0, 1, 2, 3, 4, 5};
        std::size_t k = 0;
        // Once the source runs out its last value is repeated, so {0} and {1000} serve all five
        // draws; k goes on counting, which lets the number of draws be checked as well.
        puzzle::shuffle(items, [&] { return c.source[std::min(k++, c.source.size() - 1)]; });
        EXPECT_EQ(items, c.order);
        EXPECT_EQ(k, 5u) << "one draw for each index from the last down to 1";
    }
    std::vector<int> one{7};
    // A list of one has no index above 0, so there is nothing to exchange.
    puzzle::shuffle(one, [] { return 3u; });
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(PuzzleCutting, CutsColumnsOfPiecesFromTheirOwnPartOfThePicture) {
    testsupport::TempDir dir;
    writeGridPicture(dir.path() + "/p.png", 300, 220);
    writeGridPicture(dir.path() + "/q.png", 100, 90);
    struct Case {
        const char* file;
        unsigned rows, columns;
        std::vector<int> xs, ys, widths, heights;   // pixel origins and sizes per column / row
    } cases[] = {
        {"p.png", 2, 3, {0, 100, 200}, {0, 110}, {100, 100, 100}, {110, 110}},
        {"p.png", 4, 6, {0, 50, 100, 150, 200, 250}, {0, 55, 110, 165}, {50, 50, 50, 50, 50, 50}, {55, 55, 55, 55}},
        // 33.3 × 22.5 pieces: the crop grows to whole pixels, and the
        // rounding remainder makes no extra column or row.
        {"q.png", 4, 3, {0, 33, 66}, {0, 22, 45, 67}, {34, 34, 34}, {23, 23, 23, 23}},
    };
    // The 100 × 90 picture shows the rounding: its middle column spans 33.3 to 66.7 and is cut
    // from 33 to 67, 34 pixels wide, and its second row spans 22.5 to 45 and is cut from 22, 23
    // pixels high. Neighbouring pieces may therefore share a line of pixels.
    for (const Case& c : cases) {
        UIImageCategory picture(gfx::Image::fromFile(dir.path() + "/" + c.file));
        ASSERT_TRUE(picture.image());
        // The outer list holds the columns and each inner list the rows of one column, so a piece
        // is found as [column][row].
        const auto columns = picture.getRectangularPuzzlePiecesWithRows(c.rows, c.columns);
        ASSERT_EQ(columns.size(), c.columns) << c.file << " " << c.rows << "x" << c.columns;
        for (std::size_t col = 0; col < columns.size(); ++col) {
            ASSERT_EQ(columns[col].size(), c.rows);
            for (std::size_t row = 0; row < c.rows; ++row) {
                const auto& piece = columns[col][row];
                ASSERT_TRUE(piece);
                EXPECT_EQ(piece->pixelSize(), (gfx::PixelSize{c.widths[col], c.heights[row]})) << col << "," << row;
                // The colour of the first pixel tells where the piece was cut. The second pixel,
                // 10 right and 7 down, has to keep that same distance in the picture, which a
                // scaled or flipped piece would not.
                EXPECT_EQ(piece->pixelAt(0, 0), pixelColour(c.xs[col], c.ys[row])) << col << "," << row;
                EXPECT_EQ(piece->pixelAt(10, 7), pixelColour(c.xs[col] + 10, c.ys[row] + 7));
            }
        }
    }
    // No picture or an empty grid: no pieces.
    EXPECT_TRUE(UIImageCategory(nullptr).getRectangularPuzzlePiecesWithRows(2, 3).empty());
    UIImageCategory picture(gfx::Image::fromFile(dir.path() + "/p.png"));
    // A zero count has to end in an empty result before it is used to divide the picture's size.
    EXPECT_TRUE(picture.getRectangularPuzzlePiecesWithRows(0, 3).empty());
    EXPECT_TRUE(picture.getRectangularPuzzlePiecesWithRows(2, 0).empty());
}

TEST(PuzzlePieces, AGameLaysEveryCellOnceIntoTheTrayInTheSeededShuffledOrder) {
    auto arrangement = [](unsigned rows, unsigned columns, std::uint32_t seed) {
        // A fresh page for every call, so that two equal orders come from the seed and not from a
        // game played before.
        PuzzlePage page;
        auto& screen = page.screen();
        screen.wantRow = int(rows);
        screen.wantColumn = int(columns);
        // Takes over the wanted grid without starting to play. The seed is set after it and right
        // before the start, so the shuffle of the new pieces begins from a known state.
        screen.startNewGame();
        PuzzleViewContorller::seedShuffle(seed);
        page.start();
        std::vector<std::pair<int, int>> cells;
        for (const auto& piece : screen.imagePieces) cells.emplace_back(piece->grid_x, piece->grid_y);
        // The tray: pieces of 105 × 90 every 135 points in list order, and
        // a content as wide as they need.
        const auto& tray = *screen.scrollPieces;
        EXPECT_EQ(tray.frame(), (gfx::Rect{0, 632, 1024, 136}));
        EXPECT_EQ(screen.piecesContainer->frame(), puzzle::trayContentFrame(int(rows * columns), 1024));
        EXPECT_EQ(tray.contentSize(), (gfx::Size{puzzle::trayContentWidth(int(rows * columns)), 136}));
        for (std::size_t k = 0; k < screen.imagePieces.size(); ++k) {
            const auto& piece = *screen.imagePieces[k];
            // Frames are relative to the tray's content view, so the first piece lies at 0 even
            // when the content itself is centred at 122.
            EXPECT_EQ(piece.frame(), (gfx::Rect{135.0f * float(k), 0, 105, 90})) << k;
            EXPECT_EQ(piece.superview(), screen.piecesContainer.get());
            EXPECT_EQ(piece.grid_size, puzzle::cellSize(int(rows), int(columns)));
        }
        return cells;
    };
    for (auto [rows, columns] : {std::pair{2u, 3u}, std::pair{3u, 4u}, std::pair{4u, 6u}}) {
        const auto first = arrangement(rows, columns, 7);
        ASSERT_EQ(first.size(), rows * columns);
        // The set drops duplicates, so equal sizes mean that no cell occurs twice among the rows ×
        // columns pieces.
        EXPECT_EQ(std::set(first.begin(), first.end()).size(), first.size()) << "every cell once";
        EXPECT_EQ(arrangement(rows, columns, 7), first) << "the same seed, the same order";
        std::vector<std::vector<std::pair<int, int>>> others;
        for (std::uint32_t seed : {1u, 2u, 3u}) others.push_back(arrangement(rows, columns, seed));
        // One differing order is enough: two seeds may give the same order by chance, as six
        // pieces have just 720 of them.
        EXPECT_TRUE(std::any_of(others.begin(), others.end(), [&](const auto& o) { return o != first; }))
            << "other seeds shuffle differently";
    }
}

TEST(PuzzlePieces, ADraggedPieceSnapsIntoItsCellOrGoesBackToItsSlotInTheTray) {
    PuzzlePage page;
    auto& screen = page.screen();
    // A fixed seed makes the pieces at index 2 and 4 the same cells on every run; it has to be set
    // before the start, which shuffles.
    PuzzleViewContorller::seedShuffle(3);
    page.start();
    ASSERT_EQ(screen.imagePieces.size(), 6u);
    auto piece = screen.imagePieces[2];
    auto other = screen.imagePieces[4];
    // A copy taken before the first drag, since the piece's own frame changes as it moves.
    const gfx::Rect slot = piece->frame();
    // Back in its slot: the piece is put back by its centre less (52, 45),
    // half a point right of where the tray laid it.
    auto inSlot = [&] {
        // Index 2 lies at x 270 and has its centre at 322.5; less 52 that gives 270.5, so x needs
        // a tolerance while y, 45 − 45 = 0, is exact.
        const gfx::Rect f = piece->frame();
        return piece->superview() == screen.piecesContainer.get() && std::fabs(f.origin.x - slot.origin.x) <= 1.0f &&
               f.origin.y == slot.origin.y && f.size == slot.size;
    };

    // On a neighbouring cell, even an empty one: back into its slot.
    const int neighbour = piece->grid_x == 0 ? 1 : piece->grid_x - 1;
    // Column 0 has no neighbour on its left, so the right one is used there. The row stays the
    // same, so the column alone makes the drop wrong.
    page.dragPiece(*piece, puzzle::cellRect(2, 3, neighbour, piece->grid_y).center());
    EXPECT_FALSE(piece->isRightPuted);
    EXPECT_TRUE(inSlot());
    EXPECT_TRUE(page.turner->calls.empty()) << "a drag on a piece turns no page";

    // A tap does not lift it.
    ui::Touches::tap(PuzzlePage::middleOf(*piece));
    page.run(0.5);
    EXPECT_TRUE(inSlot());

    // A cancelled drag puts it back too.
    ui::Touches::down(1, PuzzlePage::middleOf(*piece));
    page.run(0.05);
    ui::Touches::move(1, page.onScreen({300, 300}));
    page.run(0.05);
    EXPECT_EQ(piece->superview(), screen.screenView.get()) << "the first move lifts it onto the screen";
    // A second move carries the lifted piece further over the board, so the cancel has to bring it
    // back from there and not from where it was picked up.
    ui::Touches::move(1, page.onScreen({320, 310}));
    page.run(0.05);
    ui::Touches::cancel(1);
    page.run(0.5);
    EXPECT_TRUE(inSlot());

    // Onto its own cell: it takes the cell's frame, the grid lines come in
    // front of it, and the rest of the tray closes up and centres again.
    const gfx::Rect cell = puzzle::cellRect(2, 3, piece->grid_x, piece->grid_y);
    page.dragPiece(*piece, cell.center());
    EXPECT_TRUE(piece->isRightPuted);
    // The piece grows from its tray size of 105 × 90 to the full cell of 199 × 220.
    EXPECT_EQ(piece->frame(), cell);
    EXPECT_EQ(piece->superview(), screen.screenView.get());
    // Later subviews are drawn in front, so a line has to have a higher index than the piece.
    const auto& subviews = screen.screenView->subviews();
    for (const auto& line : screen.lines)
        EXPECT_GT(std::find(subviews.begin(), subviews.end(), line) - subviews.begin(),
                  std::find(subviews.begin(), subviews.end(), piece) - subviews.begin());
    // Five pieces are left: 135 × 5 − 30 = 645, centred at (1024 − 645) / 2 = 189.5.
    EXPECT_EQ(screen.piecesContainer->frame(), (gfx::Rect{189.5f, 5, 645, 90}));
    int k = 0;
    // The placed piece stays in the game's list, so slots are counted over the other pieces only;
    // k grows just for those.
    for (const auto& p : screen.imagePieces) {
        if (p == piece) continue;
        EXPECT_EQ(p->frame(), (gfx::Rect{135.0f * float(k++), 0, 105, 90}));
    }
    EXPECT_TRUE(screen.playing);

    // A placed piece no longer moves.
    ui::Touches::drag(PuzzlePage::middleOf(*piece), page.onScreen({100, 100}), 0.5, 10);
    page.run(0.5);
    EXPECT_EQ(piece->frame(), cell);
    EXPECT_EQ(piece->superview(), screen.screenView.get());
    // The drag that started on the placed piece must not have picked up another one either.
    EXPECT_EQ(other->superview(), screen.piecesContainer.get());
}
