/*
 * Runs the jigsaw game from building the screen to storing the best time. The start button cuts
 * and shuffles the picture into the tray; a piece is then tested against its own cell in
 * isRightGrid, which leads either to the finish in checkDone or to closing the gap in the tray.
 * The flags playing and readyToPlay decide which buttons act. rowcount and columncount describe
 * the grid on the board, while wantRow and wantColumn hold a choice that may still await
 * confirmation. imagePieces keeps placed and unplaced pieces alike until the game is finished or
 * abandoned.
 */
#include "components/exercise/PuzzleViewContorller.h"

#include "platform/base/Files.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float kLabelX = 49, kLabelWidth = 106, kLabelHeight = 45;
constexpr float kTrayHeight = 136;
constexpr const char* kZeroTime = "00:00";
constexpr const char* kNoTime = "--:--";

// The shuffle's source, shared by every screen.
std::mt19937& shuffleSource() {
    // Built on the first call, so seedShuffle on an unused source first constructs it from the
    // system and then replaces its state.
    static std::mt19937 source{std::random_device{}()};
    return source;
}

} // namespace

PuzzleViewContorller::PuzzleViewContorller() = default;
PuzzleViewContorller::~PuzzleViewContorller() = default;

void PuzzleViewContorller::seedShuffle(std::uint32_t seed) { shuffleSource().seed(seed); }

gfx::Size PuzzleViewContorller::objectSize() const {
    // Both sides must be finite and above zero, or both are replaced: a width of 500 with a height
    // of 0 gives 1024 × 768, not 500 × 768.
    auto usable = [](float v) { return std::isfinite(v) && v > 0; };
    if (!usable(width) || !usable(height)) return gfx::Size{kScreenWidth, kScreenHeight};
    return gfx::Size{width, height};
}

void PuzzleViewContorller::loadView() {
    const gfx::Size size = objectSize();
    setView(ui::View::create(gfx::Rect{0, 0, size.width, size.height}));
}

void PuzzleViewContorller::viewDidLoad() {
    // 1. Defaults, the line pictures and the puzzle picture.
    rowcount = columncount = 1;
    playing = readyToPlay = false;
    bestInterval1 = bestInterval2 = bestInterval3 = -1;
    lineh = gfx::Image::named("puzzle-lineh.png");
    linev = gfx::Image::named("puzzle-linev.png");
    if (!imagePath.empty())
        if (auto picture = gfx::Image::fromFile(imagePath)) curImage.emplace(picture);

    // 2. The screen, back to front.
    // The design space scaled to the object's size, filling its view.
    const gfx::Size size = objectSize();
    screenView = ui::View::create(gfx::Rect{0, 0, kScreenWidth, kScreenHeight});
    screenView->setTransform(gfx::AffineTransform::scale(size.width / kScreenWidth, size.height / kScreenHeight));
    // Scaling works about the centre, so the centre has to move too. For a 512 × 384 object the
    // factors are 0.5 and the centre goes to (256, 192), which makes the view cover the object
    // exactly; left at (512, 384) it would hang over the far corner. The two factors are
    // independent, so other proportions stretch the screen.
    screenView->setCenter(gfx::Point{size.width / 2, size.height / 2});
    view()->addSubview(screenView);

    auto background = ui::ImageView::withImage(gfx::Image::named("puzzle-background.png"));
    background->setFrame(gfx::Rect{gfx::Point{0, 0}, background->frame().size});
    screenView->addSubview(background);

    // The button fields are weak; screenView, to which addButton adds each button, keeps them
    // alive.
    btn2plus3 = addButton(gfx::Rect{865, 317, 112, 46}, "puzzle-2-3.png", "puzzle-2-3-pressed.png",
                          &PuzzleViewContorller::btnClick2plus3);
    btn3plus4 = addButton(gfx::Rect{865, 372, 112, 46}, "puzzle-3-4.png", "puzzle-3-4-pressed.png",
                          &PuzzleViewContorller::btnClick3plus4);
    btn4plus6 = addButton(gfx::Rect{865, 427, 112, 46}, "puzzle-4-6.png", "puzzle-4-6-pressed.png",
                          &PuzzleViewContorller::btnClick4plus6);
    btnShowImage = addButton(gfx::Rect{865, 520, 112, 46}, "puzzle-star.png", "puzzle-star-pressed.png",
                             &PuzzleViewContorller::btnClickShowImage);
    btnStart = addButton(gfx::Rect{847, 128, 150, 150}, "puzzle-start.png", "puzzle-start-pressed.png",
                         &PuzzleViewContorller::btnClickStart);

    labelTime = addLabel(*screenView, gfx::Rect{kLabelX, 190, kLabelWidth, kLabelHeight}, kZeroTime);
    labelFinish = addLabel(*screenView, gfx::Rect{kLabelX, 353, kLabelWidth, kLabelHeight}, kZeroTime);
    // Has to come before the best label is made, whose first text is the 2 × 3 time.
    readRecords();
    labelBest = addLabel(*screenView, gfx::Rect{kLabelX, 482, kLabelWidth, kLabelHeight},
                         bestInterval1 > 0 ? getStringbyTimeInterval(bestInterval1) : kNoTime);

    scrollPieces = ui::ScrollView::create(gfx::Rect{0, kScreenHeight - kTrayHeight, kScreenWidth, kTrayHeight});
    // Starts with no width; setTrayContentFor sizes it once the number of pieces is known.
    piecesContainer = ui::View::create(gfx::Rect{0, puzzle::kTrayContentY, 0, puzzle::kTrayContentHeight});
    scrollPieces->addSubview(piecesContainer);
    screenView->addSubview(scrollPieces);

    originImage = ui::ImageView::create(
        gfx::Rect{puzzle::kBoardX, puzzle::kBoardY, puzzle::kBoardWidth, puzzle::kBoardHeight});
    originImage->setContentMode(ui::ContentMode::ScaleToFill);
    if (curImage) originImage->setImage(curImage->image());
    screenView->addSubview(originImage);

    // 3. Ready once there is a picture.
    if (curImage) {
        rowcount = 2;
        columncount = 3;
        // Called after originImage was added, so that the lines lie above the picture.
        redrawLines(rowcount, columncount);
        readyToPlay = true;
    }

    // 4. The finish sound.
    finishSound = media::AudioPlayer::create(base::Files::join(base::Files::resources(), kFinishSound));
    if (finishSound) finishSound->prepareToPlay();
}

void PuzzleViewContorller::teardown() {
    // The repeating timer and the delayed fade are registered with the run loop, not with the
    // view, so they have to be ended explicitly.
    if (mainTimer) mainTimer->invalidate();
    mainTimer.reset();
    base::RunLoop::main().cancel(this);
    // The popup lives in its own window and would stay up if only this screen's view went away.
    closePopup();
    if (finishSound) finishSound->stop();
    finishSound.reset();
    removePieces();
    ui::ViewController::teardown();
}

base::Strong<ui::Button> PuzzleViewContorller::addButton(const gfx::Rect& frame, const char* normal,
                                                         const char* pressed,
                                                         void (PuzzleViewContorller::*action)()) {
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(gfx::Image::named(normal), ui::ControlStateNormal);
    auto down = gfx::Image::named(pressed);
    // Highlighted and selected are separate bits; their combination is a state of its own and
    // needs the picture as well.
    for (unsigned state : {unsigned(ui::ControlStateHighlighted), unsigned(ui::ControlStateSelected),
                           unsigned(ui::ControlStateSelected | ui::ControlStateHighlighted)})
        button->setBackgroundImage(down, state);
    // The screen owns the button through screenView, so a strong capture in the action would form
    // a cycle.
    auto weak = weakSelf<PuzzleViewContorller>();
    button->addTarget(
        weak,
        [weak, action] {
            if (auto me = weak.lock()) ((*me).*action)();
        },
        ui::ControlEventTouchUpInside);
    screenView->addSubview(button);
    return button;
}

base::Strong<ui::Label> PuzzleViewContorller::addLabel(ui::View& parent, const gfx::Rect& frame,
                                                       const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::white());
    label->setFont(gfx::Font::system(22));
    label->setBackgroundColor(gfx::Color::clear());
    label->setText(text);
    parent.addSubview(label);
    return label;
}

// ---- grid, lines and labels ----

void PuzzleViewContorller::btnClick2plus3() {
    // Only the wish is noted here. startNewGame decides whether it applies at once or waits for
    // the popup.
    wantRow = 2;
    wantColumn = 3;
    startNewGame();
}

void PuzzleViewContorller::btnClick3plus4() {
    wantRow = 3;
    wantColumn = 4;
    startNewGame();
}

void PuzzleViewContorller::btnClick4plus6() {
    wantRow = 4;
    wantColumn = 6;
    startNewGame();
}

void PuzzleViewContorller::startNewGame() {
    // rowcount and columncount must not change during a game: the pieces were cut by them, and
    // isRightGrid and currentBest work from them.
    if (playing) {
        showPopup();
        return;
    }
    if (wantRow == rowcount && wantColumn == columncount) return;
    rowcount = wantRow;
    columncount = wantColumn;
    redrawLines(rowcount, columncount);
    setBestLabel();
}

void PuzzleViewContorller::redrawLines(int rows, int columns) {
    // The lines are held by both the screen and the list, so they are taken off the screen before
    // the list lets them go.
    for (auto& line : lines) line->removeFromSuperview();
    lines.clear();
    if (!screenView || rows < 1 || columns < 1) return;
    const gfx::Size cell = puzzle::cellSize(rows, columns);
    auto add = [this](const gfx::ImagePtr& picture, const gfx::Rect& frame) {
        auto line = ui::ImageView::create(frame);
        line->setImage(picture);
        screenView->addSubview(line);
        lines.push_back(line);
    };
    // Only inner borders get a line: a 3 × 4 grid draws i = 1, 2 and j = 1, 2, 3, five lines in
    // all. Each line starts on the cell border and is 2 points thick.
    for (int i = 1; i < rows; ++i)
        add(lineh, gfx::Rect{puzzle::kBoardX, puzzle::kBoardY + float(i) * cell.height, puzzle::kBoardWidth, 2});
    for (int j = 1; j < columns; ++j)
        add(linev, gfx::Rect{puzzle::kBoardX + float(j) * cell.width, puzzle::kBoardY, 2, puzzle::kBoardHeight});
}

double* PuzzleViewContorller::currentBest() {
    // The row count alone identifies the grid, since the three choices differ in it. The result
    // points at the field itself, so checkDone can store a new time through it. The 1 × 1 state
    // without a picture has no best time.
    switch (rowcount) {
    case 2: return &bestInterval1;
    case 3: return &bestInterval2;
    case 4: return &bestInterval3;
    default: return nullptr;
    }
}

void PuzzleViewContorller::setBestLabel() {
    auto label = labelBest.lock();
    if (!label) return;
    const double* best = currentBest();
    // A stored 0, which a part without a number reads as, shows dashes just as -1 does.
    label->setText(best && *best > 0 ? getStringbyTimeInterval(*best) : kNoTime);
}

// ---- a game ----

void PuzzleViewContorller::btnClickStart() {
    // readyToPlay is cleared below, so a second tap during a game does not deal the pieces again.
    if (!readyToPlay || !curImage) return;
    // One timer serves all games of this screen and keeps firing between them; mainTimerUpdate
    // ignores those ticks. The first tick of a later game can therefore come less than a second
    // after its start.
    if (!mainTimer) {
        auto weak = weakSelf<PuzzleViewContorller>();
        mainTimer = base::Timer::schedule(1.0, true, weak, [weak](base::Timer&) {
            if (auto me = weak.lock()) me->mainTimerUpdate();
        });
    }
    readyToPlay = false;
    playing = true;
    startTime = base::RunLoop::main().wallNow();

    removePieces();
    const gfx::Size cell = puzzle::cellSize(rowcount, columncount);
    // The counts are clamped before the cast, since a negative int would turn into a huge unsigned
    // number. The result is indexed by column first, then by row.
    const auto columns =
        curImage->getRectangularPuzzlePiecesWithRows(unsigned(std::max(rowcount, 0)), unsigned(std::max(columncount, 0)));
    // The pieces refer back weakly, because the screen already owns them through imagePieces.
    std::weak_ptr<PuzzleMoveDelegate> self = strongSelf<PuzzleViewContorller>();
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r) {
            auto piece = MultiJigImageView::init();
            piece->setImage(columns[c][r]);
            // The home cell is fixed here, before the shuffle, and travels with the piece;
            // afterwards the position in imagePieces says nothing about where a piece belongs.
            piece->grid_x = int(c);
            piece->grid_y = int(r);
            piece->mainView = screenView;
            piece->scrollView = scrollPieces;
            piece->controller = self;
            piece->grid_size = cell;
            imagePieces.push_back(piece);
        }
    // The list order is the tray order, as addPiecesToScroll lays the pieces out from first to
    // last.
    puzzle::shuffle(imagePieces, [] { return std::uint32_t(shuffleSource()()); });

    setTrayContentFor(int(imagePieces.size()));
    ui::View::animate(1.0, [this] {
        addPiecesToScroll();
        originImage->setAlpha(0);
    });
    if (auto label = labelTime.lock()) label->setText(kZeroTime);
    if (auto label = labelFinish.lock()) label->setText(kZeroTime);
    setBestLabel();
}

void PuzzleViewContorller::mainTimerUpdate() {
    // Without a running game the label keeps its last text.
    if (!playing) return;
    // The time is the distance from startTime, not a count of ticks, so a late or missed tick
    // causes no drift.
    if (auto label = labelTime.lock())
        label->setText(getStringbyTimeInterval(base::RunLoop::main().wallNow() - startTime));
}

void PuzzleViewContorller::btnClickShowImage() {
    if (!playing) return;
    // The picture is fully visible after 0.8 seconds, the delayed call comes at 1.0 and fades it
    // for 2.5, so the whole glimpse lasts about 3.5 seconds.
    ui::View::animate(0.8, [this] { originImage->setAlpha(1); });
    auto weak = weakSelf<PuzzleViewContorller>();
    base::RunLoop::main().performAfter(1.0, weak, [weak] {
        if (auto me = weak.lock()) me->fadeoutImage();
    });
}

void PuzzleViewContorller::fadeoutImage() {
    if (!originImage) return;
    ui::View::animate(2.5, [this] { originImage->setAlpha(0); });
}

// One flag is enough, because the clock update, the show-picture button and startNewGame each test
// it. The timer itself runs on until teardown.
void PuzzleViewContorller::onComponentStop() { playing = false; }

bool PuzzleViewContorller::checkDone() {
    // With no pieces the loop below would find nothing unplaced and report a finished game.
    if (imagePieces.empty()) return false;
    for (const auto& piece : imagePieces)
        if (!piece->isRightPuted) return false;

    if (finishSound) {
        // Rewinds first, so that the sound starts from its beginning in each game.
        finishSound->setCurrentTime(0);
        finishSound->play();
    }
    const double t = base::RunLoop::main().wallNow() - startTime;
    if (auto label = labelFinish.lock()) label->setText(getStringbyTimeInterval(t));
    // Only a strictly shorter game beats the best time; a best time that
    // read as 0 is never beaten.
    double* best = currentBest();
    // With a best time of 80, a game of 79.5 replaces it and one of 80 does not; -1 gives way to
    // whatever time comes first.
    if (best && (*best < 0 || t < *best)) {
        *best = t;
        if (auto label = labelBest.lock()) label->setText(getStringbyTimeInterval(t));
    } else {
        setBestLabel();
    }

    // After this the piece that ended the game is neither in the list nor on the screen, so a
    // caller that gets true must not go on placing it.
    removePieces();
    if (originImage) originImage->setAlpha(1);
    playing = false;
    // The same grid can be started again at once; prepareNewGame is needed only to abandon a game.
    readyToPlay = true;
    saveRecords();
    return true;
}

void PuzzleViewContorller::prepareNewGame() {
    // The pieces go before the grid changes, since their home cells are meant for the old one. The
    // abandoned game leaves the best times and the records file untouched.
    removePieces();
    if (originImage) originImage->setAlpha(1);
    rowcount = wantRow;
    columncount = wantColumn;
    redrawLines(rowcount, columncount);
    readyToPlay = true;
    playing = false;
    if (auto label = labelTime.lock()) label->setText(kZeroTime);
    if (auto label = labelFinish.lock()) label->setText(kZeroTime);
    // Must follow the change of rowcount, by which the best time is chosen.
    setBestLabel();
}

void PuzzleViewContorller::removePieces() {
    // Moved out first: a piece let go here may be the one whose touch is
    // being handled; its memory lasts until the end of the run-loop turn.
    auto pieces = std::move(imagePieces);
    // A moved-from vector is valid but its content is unspecified; clearing makes it surely empty.
    imagePieces.clear();
    for (auto& piece : pieces) piece->removeFromSuperview();
}

// ---- records ----

void PuzzleViewContorller::readRecords() {
    auto path = puzzle::recordsPath(entityID);
    // Without a path the three fields keep the -1 that viewDidLoad gave them.
    if (!path) return;
    const auto times = puzzle::parseRecords(base::Files::readText(*path, puzzle::kMaxRecordsBytes));
    bestInterval1 = times[0];
    bestInterval2 = times[1];
    bestInterval3 = times[2];
}

void PuzzleViewContorller::saveRecords() {
    auto path = puzzle::recordsPath(entityID);
    if (!path) return;
    // A folder that cannot be written keeps the times for this screen only.
    // The records are the user's own, as the settings are.
    (void)base::Files::writeAtomic(*path, puzzle::formatRecords({bestInterval1, bestInterval2, bestInterval3}),
                                   base::Files::Access::Private);
}

// ---- pieces ----

bool PuzzleViewContorller::isRightGrid(MultiJigImageView& piece) {
    // Only a piece lifted onto the screen can land in a cell.
    if (!screenView || piece.superview() != screenView.get()) return false;
    // This is the piece's own home cell, so a drop on another cell fails even where two pieces
    // look the same.
    const gfx::Rect cell = puzzle::cellRect(rowcount, columncount, piece.grid_x, piece.grid_y);
    if (!puzzle::inSnapTarget(piece.center(), cell)) return false;
    // An animation still running could go on showing the piece away from its new frame.
    piece.layer()->removeAllAnimations();
    piece.setFrame(cell);
    // Set before checkDone and resetContainerView, which both tell placed pieces from unplaced
    // ones by this flag.
    piece.isRightPuted = true;
    // A lifted piece is a later child of screenView and would otherwise cover the grid lines.
    for (const auto& line : lines) screenView->bringSubviewToFront(line.get());
    if (checkDone()) {
        // checkDone has already written both labels, so the popup can take over their texts,
        // including a new best time.
        const auto finish = labelFinish.lock();
        const auto best = labelBest.lock();
        showFinishPopup(finish ? finish->text() : std::string(), best ? best->text() : std::string());
    } else {
        // The tray closes up over the slot of the piece just placed.
        resetContainerView();
    }
    return true;
}

void PuzzleViewContorller::setTrayContentFor(int pieces) {
    if (!scrollPieces || !piecesContainer) return;
    const gfx::Rect frame = puzzle::trayContentFrame(pieces, scrollPieces->bounds().size.width);
    piecesContainer->setFrame(frame);
    // The content is exactly as high as the tray, which leaves only sideways scrolling.
    scrollPieces->setContentSize(gfx::Size{frame.size.width, scrollPieces->bounds().size.height});
}

void PuzzleViewContorller::addPiecesToScroll() {
    if (!piecesContainer) return;
    int k = 0;
    for (const auto& piece : imagePieces) {
        // k advances only for unplaced pieces: if the second of four is placed, the others take
        // slots 0, 1 and 2. Any unplaced piece gets a slot, also one lying loose on the screen.
        if (piece->isRightPuted) continue;
        piece->setFrame(gfx::Rect{float(k) * puzzle::kTrayStep, 0, puzzle::kTrayPieceWidth, puzzle::kTrayPieceHeight});
        piece->containerView = piecesContainer;
        piecesContainer->addSubview(piece);
        ++k;
    }
}

void PuzzleViewContorller::resetContainerView() {
    int unplaced = 0;
    for (const auto& piece : imagePieces) unplaced += piece->isRightPuted ? 0 : 1;
    // With nothing left to place, the tray is left as it is.
    if (unplaced < 1) return;
    // The content takes its new size at once, while the pieces slide to their slots in the
    // animation below.
    setTrayContentFor(unplaced);
    auto weak = weakSelf<PuzzleViewContorller>();
    ui::View::animate(0.3, [weak] {
        if (auto me = weak.lock()) me->addPiecesToScroll();
    });
}

// ---- popups ----

gfx::AffineTransform PuzzleViewContorller::transformForOrientation() const {
    switch (ui::Application::shared().statusBarOrientation()) {
    case 4: return gfx::AffineTransform::rotation(std::numbers::pi * 1.5);   // landscape left
    case 3: return gfx::AffineTransform::rotation(std::numbers::pi / 2);     // landscape right
    case 2: return gfx::AffineTransform::rotation(-std::numbers::pi);        // upside down
    default: return gfx::AffineTransform::identity();
    }
}

void PuzzleViewContorller::presentPopup(const base::Strong<ui::View>& box) {
    // At most one popup is open. Closing comes first because it clears keyBeforePopup_, and
    // because the old popup's window could otherwise be remembered as the one to return to.
    closePopup();
    keyBeforePopup_ = ui::Application::shared().keyWindow();
    fullScreenWindow = ui::Window::create();
    fullScreenWindow->setWindowLevel(ui::Window::LevelStatusBar);
    fullScreenWindow->setBackgroundColor(gfx::Color::clear());
    alertView = box;
    const gfx::Rect area = fullScreenWindow->bounds();
    box->setCenter(area.center());
    const gfx::AffineTransform turn = transformForOrientation();
    // Starts almost invisibly small but already turned, so that the box only grows and does not
    // spin. The scale is not zero, as such a transform has no inverse.
    box->setTransform(gfx::AffineTransform::concat(gfx::AffineTransform::scale(0.001, 0.001), turn));
    fullScreenWindow->addSubview(box);
    fullScreenWindow->makeKeyAndVisible();
    ui::View::animate(0.3, [box, turn] { box->setTransform(turn); });
}

void PuzzleViewContorller::closePopup() {
    // The fields are emptied before anything is taken down, so a nested call finds nothing left to
    // close. With no popup open the function changes no window, which lets teardown and
    // presentPopup call it freely.
    auto window = std::move(fullScreenWindow);
    fullScreenWindow.reset();
    auto box = std::move(alertView);
    alertView.reset();
    if (box) box->removeFromSuperview();
    if (window) {
        window->setHidden(true);
        ui::Application::shared().removeWindow(window.get());
        // The earlier key window is held weakly and is skipped if it has gone meanwhile.
        if (auto previous = keyBeforePopup_.lock()) previous->makeKeyWindow();
    }
    keyBeforePopup_.reset();
}

namespace {

base::Strong<ui::ImageView> popupBox(float width, float height, const char* picture) {
    auto box = ui::ImageView::create(gfx::Rect{0, 0, width, height});
    box->setImage(gfx::Image::named(picture));
    // The box is an image view with buttons in it, and they get touches only if the box takes
    // them.
    box->setUserInteractionEnabled(true);
    return box;
}

} // namespace

void PuzzleViewContorller::showPopup() {
    auto box = popupBox(444, 217, "puzzle-popup.png");
    auto weak = weakSelf<PuzzleViewContorller>();
    auto button = [&](const gfx::Rect& frame, const char* normal, const char* pressed,
                      void (PuzzleViewContorller::*action)()) {
        auto b = ui::Button::create(frame);
        b->setBackgroundImage(gfx::Image::named(normal), ui::ControlStateNormal);
        b->setBackgroundImage(gfx::Image::named(pressed), ui::ControlStateHighlighted);
        b->addTarget(
            weak,
            [weak, action] {
                if (auto me = weak.lock()) ((*me).*action)();
            },
            ui::ControlEventTouchUpInside);
        box->addSubview(b);
    };
    button(gfx::Rect{51, 135, 151, 45}, "puzzle-ok.png", "puzzle-ok-pressed.png", &PuzzleViewContorller::okClicked);
    button(gfx::Rect{245, 135, 151, 45}, "puzzle-cancel.png", "puzzle-cencel-pressed.png",
           &PuzzleViewContorller::cancelClicked);
    // playing stays true while the question is open, so the time spent on it counts towards the
    // game.
    presentPopup(box);
}

void PuzzleViewContorller::showFinishPopup(const std::string& finishText, const std::string& bestText) {
    auto box = popupBox(457, 325, "puzzle-finish-popup.png");
    auto ok = ui::Button::create(gfx::Rect{153, 243, 151, 45});
    ok->setBackgroundImage(gfx::Image::named("puzzle-ok.png"), ui::ControlStateNormal);
    ok->setBackgroundImage(gfx::Image::named("puzzle-ok-pressed.png"), ui::ControlStateHighlighted);
    auto weak = weakSelf<PuzzleViewContorller>();
    ok->addTarget(
        weak,
        [weak] {
            if (auto me = weak.lock()) me->finishedOkClicked();
        },
        ui::ControlEventTouchUpInside);
    box->addSubview(ok);
    // The labels belong to the box, and the weak fields empty themselves once it is released.
    popupFinishLabel = addLabel(*box, gfx::Rect{228, 114, 171, 43}, finishText);
    popupBestLabel = addLabel(*box, gfx::Rect{228, 172, 171, 43}, bestText);
    presentPopup(box);
}

void PuzzleViewContorller::okClicked() {
    closePopup();
    auto weak = weakSelf<PuzzleViewContorller>();
    // prepareNewGame sets the picture's alpha to 1 inside this animation, so the full picture
    // fades back in over 2.5 seconds.
    ui::View::animate(2.5, [weak] {
        if (auto me = weak.lock()) me->prepareNewGame();
    });
}

// wantRow and wantColumn keep the declined choice; the next grid button overwrites both before
// they are read.
void PuzzleViewContorller::cancelClicked() { closePopup(); }

// checkDone has already reset the game, so only the window is left to close.
void PuzzleViewContorller::finishedOkClicked() { closePopup(); }
