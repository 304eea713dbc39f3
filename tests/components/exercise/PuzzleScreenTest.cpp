// The jigsaw puzzle screen: its time texts, the records file and its
// damaged forms, the screen as built with and without a picture, the grid
// buttons, the clock and the show-picture button, best times replaced only
// by a strictly shorter game, the popups in their own window, a puzzle
// completed by the finger while the completing piece's touch is still
// being handled, and a screen that goes while its clock and delayed fade
// are pending.
#include "components/exercise/PuzzlePiecesComponent.h"
#include "components/exercise/PuzzleRecords.h"
#include "components/exercise/PuzzleViewContorller.h"

#include "PuzzleFixture.h"

#include "platform/base/Files.h"
#include "platform/media/FakeAudio.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace puzzletest;

namespace {

// The screen's labels are held weakly here, so one that has gone gives a text that fails the
// comparison instead of a null access.
std::string text(const base::Weak<ui::Label>& label) {
    auto l = label.lock();
    return l ? l->text() : std::string("(no label)");
}

// The alpha the view shows now (−1 before it was ever shown).
float shownAlpha(const ui::View& view) {
    // The presentation layer holds the value in the middle of an animation, while the view's own
    // alpha() already gives the end value. Tests of a running fade need both.
    auto shown = view.layer()->presentation();
    return shown ? shown->opacity : -1.0f;
}

// The horizontal scale the view shows now (−1 before it was ever shown).
float shownScale(const ui::View& view) {
    // m11 equals the scale as long as the view is not rotated.
    auto shown = view.layer()->presentation();
    return shown ? shown->transform.m11 : -1.0f;
}

std::vector<gfx::Rect> lineFrames(const PuzzleViewContorller& screen) {
    std::vector<gfx::Rect> frames;
    for (const auto& line : screen.lines) frames.push_back(line->frame());
    return frames;
}

// Plays one game on the current grid that lasts `seconds` (a multiple of a
// quarter second, so the clock's sums are exact) and completes it by drops.
void playGame(PuzzlePage& page, double seconds) {
    // The start already uses 1.25 s, so `seconds` must be at least that much. A game of 95.25 s
    // runs 94 s more before the drops, which take no time on the clock.
    page.start();
    page.run(seconds - 1.25);
    page.completeByDrops();
    // This half second comes after the last drop and is not part of the game's time.
    page.run(0.5);
}

} // namespace

TEST(PuzzleTimeText, MinutesAndSecondsBelowAnHourAndHoursAbove) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},         {75.6, "01:15"},      {59.99, "00:59"},   {3599.9, "59:59"},
        {3600, "1:00:00"},    {3725, "1:02:05"},    {36000, "10:00:00"}, {-5, "00:00"},
        {std::nan(""), "00:00"},
    };
    // Parts of a second are cut off, not rounded: 59.99 stays at 00:59. 3725 is 1 × 3600 + 2 × 60
    // + 5, and the hours get no leading zero. Negative times and NaN read as zero.
    for (const Case& c : cases) EXPECT_EQ(puzzle::timeText(c.seconds), c.text) << c.seconds;
    // An infinite time can come from a records file whose number overflows, so it has to give some
    // text; converting it to an integer without a limit would be undefined.
    EXPECT_FALSE(puzzle::timeText(std::numeric_limits<double>::infinity()).empty());
}

TEST(PuzzleRecords, TheTextFormatAndItsDamagedForms) {
    // −1 stands for a grid without a best time and is written like any other number, with six
    // decimals.
    EXPECT_EQ(puzzle::formatRecords({-1, 95.25, -1}), "-1.000000\n95.250000\n-1.000000");
    struct Case {
        std::optional<std::string> text;
        puzzle::BestTimes times;
        const char* what;
    } cases[] = {
        {std::nullopt, {-1, -1, -1}, "no file"},
        {"", {-1, -1, -1}, "empty"},
        {"12.5\n30", {-1, -1, -1}, "two lines"},
        {"-1.000000\n95.250000\n-1.000000", {-1, 95.25, -1}, "as written"},
        {"1\n2\n3\n4", {1, 2, 3}, "a fourth line is left"},
        {"abc\n 7.5xyz\n", {0, 7.5, 0}, "no number reads 0"},
        {"1\n2\n3\n", {1, 2, 3}, "a last line feed"},
        {std::string("1\n\xff\xfe\n3"), {-1, -1, -1}, "not UTF-8"},
        {std::string("1\n2\0\n3", 7), {1, 2, 3}, "a NUL inside a line"},
    };
    // Fewer than three lines or broken UTF-8 discard the whole text. Otherwise a line counts up to
    // where its number ends: " 7.5xyz" gives 7.5, and the empty third line after a closing line
    // feed gives 0. The NUL case passes its length, as the text would otherwise end at the first
    // NUL.
    for (const Case& c : cases) EXPECT_EQ(puzzle::parseRecords(c.text), c.times) << c.what;
    // What is written reads back.
    const puzzle::BestTimes times{12.75, -1, 3725.5};
    // These values are exact within six decimals, so they can be compared for equality after the
    // round trip.
    EXPECT_EQ(puzzle::parseRecords(puzzle::formatRecords(times)), times);
}

TEST(PuzzleRecords, OnlyAnIdThatIsOneSafeNameNamesAFileInTheSupportFolder) {
    EXPECT_EQ(puzzle::recordsPath("p1"), base::Files::support() + "/puzzle-p1");
    EXPECT_EQ(puzzle::recordsPath("a b.c"), base::Files::support() + "/puzzle-a b.c");
    // Dots and blanks inside a name are fine, but a separator, a name of dots alone or an empty id
    // is refused. The last id is built with its length to keep its NUL, at which a C file call
    // would cut the path.
    for (std::string id : {std::string(""), std::string("../x"), std::string("a/b"), std::string("."),
                           std::string(".."), std::string("/etc/x"), std::string("a\0b", 3)})
        EXPECT_FALSE(puzzle::recordsPath(id)) << id;
}

TEST(PuzzleScreen, IsBuiltReadyOnTheTwoByThreeGridWithAPictureAndNeverReadyWithout) {
    {
        // The block ends this page before the one without a picture is shown.
        PuzzlePage page;
        auto& screen = page.screen();
        EXPECT_EQ(page.component()->uicomponent->frame(), (gfx::Rect{0, 0, 768, 576}));
        EXPECT_EQ(screen.screenView->bounds(), (gfx::Rect{0, 0, 1024, 768}));
        // The object is 768 wide and the design space 1024, a scale of 0.75, so the far corner
        // lands on 768 × 576.
        EXPECT_EQ(page.onScreen({1024, 768}), (gfx::Point{768, 576})) << "scaled to the object's size";
        EXPECT_TRUE(screen.readyToPlay);
        EXPECT_FALSE(screen.playing);
        EXPECT_EQ(screen.rowcount, 2);
        EXPECT_EQ(screen.columncount, 3);
        // Lines are drawn between cells only: one row line at 123 + 220 = 343 and two column lines
        // at 213 + 199 = 412 and 611. Each is 2 points thick and runs over the whole board.
        EXPECT_EQ(lineFrames(screen), (std::vector<gfx::Rect>{{213, 343, 597, 2}, {412, 123, 2, 441}, {611, 123, 2, 441}}));
        EXPECT_EQ(screen.originImage->frame(), (gfx::Rect{213, 123, 597, 441}));
        EXPECT_TRUE(screen.originImage->image());
        struct Button {
            base::Weak<ui::Button> button;
            gfx::Rect frame;
        } buttons[] = {{screen.btn2plus3, {865, 317, 112, 46}}, {screen.btn3plus4, {865, 372, 112, 46}},
                       {screen.btn4plus6, {865, 427, 112, 46}}, {screen.btnShowImage, {865, 520, 112, 46}},
                       {screen.btnStart, {847, 128, 150, 150}}};
        for (const auto& b : buttons) {
            auto button = b.button.lock();
            ASSERT_TRUE(button);
            EXPECT_EQ(button->frame(), b.frame);
        }
        for (auto label : {screen.labelTime, screen.labelFinish, screen.labelBest}) {
            auto l = label.lock();
            ASSERT_TRUE(l);
            EXPECT_EQ(l->frame().size, (gfx::Size{106, 45}));
            EXPECT_EQ(l->textAlignment(), gfx::TextAlignment::Center);
            EXPECT_EQ(l->textColor(), gfx::Color::white());
        }
        EXPECT_EQ(text(screen.labelTime), "00:00");
        EXPECT_EQ(text(screen.labelFinish), "00:00");
        EXPECT_EQ(text(screen.labelBest), "--:--");

        // A tap on the button starts a game (the object's view scales
        // touches into the design space).
        ui::Touches::tap(page.onScreen({922, 203}));
        // The tap went to the middle of the start button: 847 + 75 = 922 and 128 + 75 = 203.
        page.run(0.1);
        EXPECT_TRUE(screen.playing);
        EXPECT_EQ(screen.imagePieces.size(), 6u);
    }
    {
        // The object still names a picture, but no file was written for it.
        PuzzlePage page("nopic", false);
        auto& screen = page.screen();
        EXPECT_FALSE(screen.readyToPlay);
        // The 2 × 3 grid is not taken over without a picture, which is why there are no lines
        // either.
        EXPECT_EQ(screen.rowcount, 1);
        EXPECT_TRUE(screen.lines.empty());
        EXPECT_FALSE(screen.originImage->image());
        screen.btnClickStart();
        page.run(2);
        EXPECT_FALSE(screen.playing);
        EXPECT_TRUE(screen.imagePieces.empty());
        EXPECT_FALSE(screen.mainTimer) << "no game, no clock";
    }
}

TEST(PuzzleScreen, AGridChosenBeforeAGameRedrawsTheLinesAndShowsItsBestTime) {
    // The file has to be there before the page is built, and keepRecords stops the constructor
    // from removing it.
    ASSERT_TRUE(base::Files::writeAtomic(recordsFile("pz"), std::string("50\n95.25\n-1")));
    PuzzlePage page("pz", true, true);
    auto& screen = page.screen();
    // The screen has read its times by now. Removing the file early keeps it from later tests, and
    // the labels below come from the times in memory.
    base::Files::remove(recordsFile("pz"));
    EXPECT_EQ(text(screen.labelBest), "00:50");

    screen.btnClick3plus4();
    EXPECT_EQ(screen.rowcount, 3);
    EXPECT_EQ(screen.columncount, 4);
    // Cells of 149 × 147 put the row lines at 123 + 147 = 270 and 417, and the column lines at 213
    // + 149 = 362, 511 and 660.
    EXPECT_EQ(lineFrames(screen), (std::vector<gfx::Rect>{{213, 270, 597, 2}, {213, 417, 597, 2}, {362, 123, 2, 441},
                                                          {511, 123, 2, 441}, {660, 123, 2, 441}}));
    EXPECT_EQ(text(screen.labelBest), "01:35");
    // A copy of the pointers: equal lists afterwards prove that the same line views are still in
    // use, where equal frames would not.
    const auto lines = screen.lines;
    screen.btnClick3plus4();
    EXPECT_EQ(screen.lines, lines) << "the same grid again does nothing";

    screen.btnClick4plus6();
    // Four rows have three lines between them and six columns have five. The third time in the
    // file is −1, so the label shows dashes.
    EXPECT_EQ(screen.lines.size(), 3u + 5u);
    EXPECT_EQ(text(screen.labelBest), "--:--");
    EXPECT_EQ(screen.fullScreenWindow, nullptr) << "no game, no question";
}

TEST(PuzzleScreen, TheClockTheStartAndTheShowPictureButtonsDuringAndOutsideAGame) {
    PuzzlePage page;
    auto& screen = page.screen();
    // Outside a game the picture button does nothing.
    screen.btnClickShowImage();
    // Long enough for the 1 s delay and the 2.5 s fade, had the press started them.
    page.run(4);
    EXPECT_EQ(screen.originImage->alpha(), 1.0f);

    page.start();
    EXPECT_EQ(screen.originImage->alpha(), 0.0f) << "the picture fades out as the pieces come";
    const auto pieces = screen.imagePieces;
    screen.btnClickStart();
    EXPECT_EQ(screen.imagePieces, pieces) << "start does nothing during a game";
    // The start took 1.25 s, so the clock now stands at 75.6 s and shows its whole seconds.
    page.run(75.6 - 1.25);
    EXPECT_EQ(text(screen.labelTime), "01:15");

    screen.btnClickShowImage();
    // Still inside the 1 s delay; the next 0.2 s cross it, and alpha() then gives the fade's end
    // value at once.
    page.run(0.9);
    EXPECT_EQ(screen.originImage->alpha(), 1.0f);
    page.run(0.2);   // fading out again from 1 s after the press, for 2.5 s
    EXPECT_EQ(screen.originImage->alpha(), 0.0f);

    // The object stops: the clock keeps its text, the pieces stay, the
    // picture button and the start button do nothing.
    page.component()->stop();
    EXPECT_FALSE(screen.playing);
    EXPECT_FALSE(screen.readyToPlay);
    page.run(10);
    // The clock stopped at 75.6 + 0.9 + 0.2 = 76.7 s; the ten seconds after the stop add nothing.
    EXPECT_EQ(text(screen.labelTime), "01:16");
    EXPECT_EQ(screen.imagePieces, pieces);
    screen.btnClickShowImage();
    screen.btnClickStart();
    // Again longer than the delay and the fade together, so a press that had worked would show.
    page.run(4);
    EXPECT_EQ(screen.originImage->alpha(), 0.0f);
    EXPECT_EQ(screen.imagePieces, pieces);
    // Completing the stopped game leads back to ready.
    page.completeByDrops();
    EXPECT_TRUE(screen.readyToPlay);
}

TEST(PuzzleScreen, ABestTimeIsReplacedOnlyByAStrictlyShorterGameAndKeptInTheRecordsFile) {
    const std::string file = recordsFile("pz");
    {
        PuzzlePage page;
        auto& screen = page.screen();
        screen.btnClick3plus4();
        struct Game {
            double seconds;
            double best;
            const char* finish;
            const char* bestText;
        } games[] = {
            {95.25, 95.25, "01:35", "01:35"},   // the first game of a grid is its best
            {95.25, 95.25, "01:35", "01:35"},   // a tie keeps it
            {100.5, 95.25, "01:40", "01:35"},
            {90.75, 90.75, "01:30", "01:30"},
        };
        // A best time of −1 means none, so the first game sets it although 95.25 is larger. After
        // that just 90.75 is lower than 95.25; the tie and the slower game leave it alone.
        for (const Game& g : games) {
            playGame(page, g.seconds);
            EXPECT_EQ(screen.bestInterval2, g.best) << g.seconds;
            // 3 × 4 is the second grid and has the second time; a game on it must not touch the
            // one for 2 × 3.
            EXPECT_EQ(screen.bestInterval1, -1);
            EXPECT_EQ(text(screen.labelFinish), g.finish);
            EXPECT_EQ(text(screen.labelBest), g.bestText);
            EXPECT_EQ(text(screen.popupFinishLabel), g.finish) << "the finish popup tells both times";
            EXPECT_EQ(text(screen.popupBestLabel), g.bestText);
            // The file is compared after every game, so a slower one that wrote its own time would
            // be noticed. A missing file reads as an empty text and fails.
            EXPECT_EQ(base::Files::readText(file).value_or(""),
                      puzzle::formatRecords({-1, g.best, -1}));
            EXPECT_TRUE(screen.readyToPlay);
            EXPECT_FALSE(screen.playing);
            EXPECT_TRUE(screen.imagePieces.empty());
            EXPECT_EQ(screen.originImage->alpha(), 1.0f);
            // Closes the finish popup, so the next round starts without a window left over.
            screen.finishedOkClicked();
            EXPECT_EQ(screen.fullScreenWindow, nullptr);
        }
    }
    // Another object with the same id reads the same file.
    ASSERT_TRUE(base::Files::exists(file));
    // Folder, picture and size all differ from the first page; the id alone leads to the same best
    // times.
    testsupport::ShownPage other;
    writeGridPicture(other.folder() + "/b.png", 60, 40);
    other.pc->loadEntity(testsupport::pageOf({puzzleObject("pz", gfx::Rect{0, 0, 1024, 768}, "b.png")}));
    base::RunLoop::main().runUntilIdle();
    auto* component = dynamic_cast<PuzzlePiecesComponent*>(other.object("pz")->component.get());
    ASSERT_TRUE(component);
    EXPECT_EQ(component->controller->bestInterval2, 90.75);
    // Later tests use the same id and must not find these times.
    base::Files::remove(file);
}

TEST(PuzzleScreen, ADamagedRecordsFileReadsAsNoBestTimesOrAsZerosThatNoGameReplaces) {
    struct Case {
        std::string content;
        const char* bestLabel;
        double best1;
        double afterGame;   // the 2 × 3 best after a game of 20 s
    } cases[] = {
        {"garbage", "--:--", -1, 20},
        {"12\n13", "--:--", -1, 20},
        {std::string(5000, '7'), "--:--", -1, 20},               // far longer than any written file
        {std::string("\x80\x81\n1\n2"), "--:--", -1, 20},
        {"abc\n0\n0", "--:--", 0, 0},                            // a zero is never beaten
        {"30\n\n", "00:30", 30, 20},
        {"1e400\n1\n1", "2147483647:14:07", std::numeric_limits<double>::infinity(), 20},
    };
    // "30" and two empty lines read as 30, 0, 0. 1e400 overflows to infinity, which a game of 20 s
    // beats, while a zero is never larger than a game's time. The infinite label is held at the
    // largest int: 2147483647 hours, and 2147483647 % 3600 = 847 s is 14:07.
    for (const Case& c : cases) {
        // Written anew for each case, since the game of the previous one may have stored its own
        // times.
        ASSERT_TRUE(base::Files::writeAtomic(recordsFile("damaged"), c.content));
        PuzzlePage page("damaged", true, true);
        auto& screen = page.screen();
        EXPECT_EQ(screen.bestInterval1, c.best1);
        EXPECT_EQ(text(screen.labelBest), c.bestLabel);
        // Play has to work after each of these texts, including those that leave no best time.
        playGame(page, 20);
        EXPECT_EQ(screen.bestInterval1, c.afterGame);
        EXPECT_TRUE(screen.readyToPlay);
    }
    base::Files::remove(recordsFile("damaged"));
}

TEST(PuzzleScreen, AnIdThatIsNoSafeFileNameKeepsItsBestTimesOnlyOnTheScreen) {
    // Taken before the page exists, so the comparison below covers both building the screen and
    // finishing a game.
    const auto before = base::Files::list(base::Files::support());
    PuzzlePage page("../x");
    auto& screen = page.screen();
    playGame(page, 30);
    // The time is still kept in memory and shown, although it has no file.
    EXPECT_EQ(screen.bestInterval1, 30);
    EXPECT_EQ(text(screen.labelBest), "00:30");
    EXPECT_EQ(base::Files::list(base::Files::support()), before);
    // The two checks look for the file the id would reach by stepping out of the support folder,
    // once through ".." and once by the parent's own path.
    EXPECT_FALSE(base::Files::exists(base::Files::support() + "/../x"));
    EXPECT_FALSE(base::Files::exists(base::Files::deletingLastComponent(base::Files::support()) + "/x"));
}

TEST(PuzzleScreen, AGridChosenDuringAGameAsksInAPopupAboveThePage) {
    PuzzlePage page;
    auto& screen = page.screen();
    page.start();
    const auto pieces = screen.imagePieces;
    // Remembered so that closing the popup can be checked to give the key state back to this very
    // window.
    auto pageWindow = ui::Application::shared().keyWindow();

    screen.btnClick4plus6();
    auto popup = screen.fullScreenWindow;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->windowLevel(), ui::Window::LevelStatusBar);
    EXPECT_TRUE(popup->isKeyWindow());
    EXPECT_EQ(popup->bounds(), page.window->bounds());
    ASSERT_TRUE(screen.alertView);
    EXPECT_EQ(screen.alertView->bounds().size, (gfx::Size{444, 217}));
    EXPECT_EQ(screen.alertView->center(), popup->bounds().center());
    page.run(0.05);
    // Read from the presentation layer, because the view's own transform may already hold the end
    // value while the box grows.
    const float early = shownScale(*screen.alertView);
    EXPECT_GT(early, 0.0009f);
    EXPECT_LT(early, 0.8f) << "it pops in from almost nothing";
    page.run(0.3);
    EXPECT_EQ(shownScale(*screen.alertView), 1.0f);
    // At rest the transform is exactly the identity, with no leftover scale from the animation.
    EXPECT_TRUE(screen.alertView->transform().isIdentity());
    EXPECT_EQ(screen.rowcount, 2) << "nothing changes before the answer";

    // Cancel (tapped on the popup): the game and its clock go on.
    auto buttons = screen.alertView->subviews();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->frame(), (gfx::Rect{51, 135, 151, 45}));
    EXPECT_EQ(buttons[1]->frame(), (gfx::Rect{245, 135, 151, 45}));
    // The first button is OK and the second Cancel; the tap goes through the popup's window as a
    // finger would.
    ui::Touches::tap(PuzzlePage::middleOf(*buttons[1]));
    page.run(1.5);
    EXPECT_EQ(screen.fullScreenWindow, nullptr);
    EXPECT_EQ(ui::Application::shared().keyWindow(), pageWindow) << "the page's window is key again";
    EXPECT_TRUE(screen.playing);
    EXPECT_EQ(screen.imagePieces, pieces);
    // 1.25 + 0.05 + 0.3 + 1.5 = 3.1 s have passed, so the time with the popup open counts too.
    EXPECT_EQ(text(screen.labelTime), "00:03");

    // OK: the pieces go at once, the picture fades back in over 2.5 s, and
    // the chosen grid is ready.
    screen.btnClick4plus6();
    page.run(0.35);
    // The second question has a new box, so its buttons have to be fetched again.
    buttons = screen.alertView->subviews();
    ui::Touches::tap(PuzzlePage::middleOf(*buttons[0]));
    page.run(0.01);
    EXPECT_EQ(screen.fullScreenWindow, nullptr);
    EXPECT_TRUE(screen.imagePieces.empty());
    // The local list keeps the pieces alive after the screen dropped them, so their missing
    // superview can be checked.
    for (const auto& piece : pieces) EXPECT_EQ(piece->superview(), nullptr);
    EXPECT_EQ(screen.rowcount, 4);
    EXPECT_EQ(screen.columncount, 6);
    EXPECT_EQ(screen.lines.size(), 8u);
    EXPECT_TRUE(screen.readyToPlay);
    EXPECT_FALSE(screen.playing);
    EXPECT_EQ(text(screen.labelTime), "00:00");
    // The view's own value is already the end value, while the shown one has had 0.01 s of the 2.5
    // s fade.
    EXPECT_EQ(screen.originImage->alpha(), 1.0f);
    EXPECT_LT(shownAlpha(*screen.originImage), 0.5f) << "still fading in";
    page.run(2.6);
    EXPECT_EQ(shownAlpha(*screen.originImage), 1.0f);
}

TEST(PuzzleScreen, CompletingThePuzzleByTheFingerLetsThePiecesGoInsideTheLastTouch) {
    // Run under the address checker: the last piece is let go while its
    // own touch end is being handled.
    testsupport::TempDir resources;
    // The sound's folder, the fake player and the duration are set up before the page, since the
    // screen already has its finish sound once it is built.
    base::Files::setResourcesRoot(resources.path());
    media::FakeAudio::install();
    const std::string sound = resources.path() + "/" + PuzzleViewContorller::kFinishSound;
    media::FakeAudio::setDuration(sound, 1.5);

    PuzzlePage page;
    auto& screen = page.screen();
    ASSERT_TRUE(screen.finishSound);
    PuzzleViewContorller::seedShuffle(11);
    page.start();
    page.run(40);
    // Only the screen holds the pieces, so the last one is freed as soon
    // as nothing runs inside it any more.
    const std::vector<base::Weak<MultiJigImageView>> pieces(screen.imagePieces.begin(), screen.imagePieces.end());
    ASSERT_EQ(pieces.size(), 6u);
    // A weak pointer is locked just long enough to work out both points. Holding it through the
    // drag would keep the piece alive and hide a use after its release.
    for (const auto& weak : pieces) {
        gfx::Point from, to;
        {
            auto piece = weak.lock();
            ASSERT_TRUE(piece);
            // Read anew for each piece, because the tray closes up and centres again after every
            // correct drop.
            from = PuzzlePage::middleOf(*piece);
            to = page.onScreen(cellMiddle(screen, *piece));
        }
        ui::Touches::drag(from, to, 0.5, 10);
        page.run(0.5);
    }
    for (const auto& weak : pieces) EXPECT_TRUE(weak.expired()) << "every piece was let go";
    EXPECT_TRUE(screen.imagePieces.empty());
    EXPECT_TRUE(screen.readyToPlay);
    // One open, one seek and one play: the sound was started once for the whole puzzle, not once
    // per piece.
    EXPECT_EQ(media::FakeAudio::ops(sound), (std::vector<std::string>{"open", "seek", "play"}));

    auto popup = screen.fullScreenWindow;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->windowLevel(), ui::Window::LevelStatusBar);
    EXPECT_EQ(screen.alertView->bounds().size, (gfx::Size{457, 325}));
    EXPECT_EQ(text(screen.popupFinishLabel), text(screen.labelFinish));
    // 1.25 + 40 s and six rounds of about 1 s make about 47 s, so the minutes are fixed but the
    // exact second is left open.
    EXPECT_EQ(text(screen.labelFinish).substr(0, 3), "00:");
    EXPECT_EQ(text(screen.popupBestLabel), text(screen.labelFinish)) << "the first game is the best";
    auto ok = screen.alertView->subviews().front();
    EXPECT_EQ(ok->frame(), (gfx::Rect{153, 243, 151, 45}));
    // Lets the box finish popping in, so that the button is at its final place when it is tapped.
    page.run(0.5);
    ui::Touches::tap(PuzzlePage::middleOf(*ok));
    page.run(0.5);
    EXPECT_EQ(screen.fullScreenWindow, nullptr);
    EXPECT_TRUE(screen.readyToPlay);
    EXPECT_TRUE(base::Files::exists(recordsFile("pz")));
}

TEST(PuzzleScreen, TheClockAndTheDelayedFadeGoWithTheScreen) {
    // Weak references, so that the test itself does not keep the screen or its clock alive.
    base::Weak<PuzzleViewContorller> weakScreen;
    base::Weak<base::Timer> clock;
    {
        PuzzlePage page;
        auto& screen = page.screen();
        page.start();
        screen.btnClickShowImage();   // a fade-out is pending for 1 s
        screen.btnClick3plus4();      // and a popup is open
        weakScreen = page.component()->controller;
        clock = screen.mainTimer;
        ASSERT_TRUE(clock.lock() && clock.lock()->isValid());
        // The delayed fade is queued under the screen's address, so this shows that there really
        // is something to cancel when the screen goes.
        EXPECT_EQ(base::RunLoop::main().pendingCount(&screen), 1u);
    }   // the page goes
    // Well past the 1 s delay of the fade: a call or clock tick still queued for the freed screen
    // would run now.
    base::RunLoop::main().advance(5);
    EXPECT_TRUE(weakScreen.expired());
    auto timer = clock.lock();
    // The timer object may outlive the screen for other holders, as long as it can no longer fire.
    EXPECT_TRUE(!timer || !timer->isValid());
    EXPECT_TRUE(ui::Application::shared().windowsFrontToBack().empty()) << "the popup's window went too";
}

TEST(PuzzleScreen, APopupBoxIsTurnedForTheInterfaceOrientation) {
    PuzzlePage page;
    auto& screen = page.screen();
    page.start();
    constexpr double pi = 3.14159265358979323846;
    struct Case {
        int orientation;
        double angle;
    } cases[] = {{1, 0}, {2, -pi}, {3, pi / 2}, {4, 3 * pi / 2}};
    // The four orientations give no turn, a half turn, a quarter turn and three quarters. The
    // status bar value is set before the popup opens, as the box is turned when it is shown.
    for (const Case& c : cases) {
        ui::Application::shared().setStatusBarOrientation(c.orientation);
        const gfx::AffineTransform expected = gfx::AffineTransform::rotation(c.angle);
        EXPECT_EQ(screen.transformForOrientation(), expected) << c.orientation;
        // The grid is 2 × 3 already, but during a game its button asks all the same, which gives a
        // popup for each round.
        screen.btnClick2plus3();
        ASSERT_TRUE(screen.alertView);
        page.run(0.35);
        // After the pop-in the turn alone has to remain, with no scale left in it.
        EXPECT_EQ(screen.alertView->transform(), expected) << c.orientation;
        EXPECT_EQ(screen.alertView->center(), screen.fullScreenWindow->bounds().center());
        // Cancel keeps the game going; without a running game the next round's button would open
        // no popup.
        screen.cancelClicked();
        EXPECT_FALSE(screen.fullScreenWindow);
    }
    // The orientation belongs to the shared application, so it is put back for the tests that
    // follow.
    ui::Application::shared().setStatusBarOrientation(1);
    EXPECT_TRUE(screen.playing);
}
