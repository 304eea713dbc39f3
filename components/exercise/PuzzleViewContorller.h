#pragma once
// The jigsaw puzzle screen of a puzzle object, laid out in a fixed design
// space of 1024 × 768 points and scaled to the object's size as the record
// gives it: the picture
// on a board with grid lines, three buttons choosing the grid (2 × 3, 3 × 4,
// 4 × 6), a button that shows the picture for a moment, a start button, the
// game clock, the last finish time and the best time of the chosen grid,
// and the tray of pieces at the bottom.
//
// A game cuts the picture into the chosen grid, shuffles the pieces into
// the tray and fades the picture out; the clock ticks each second. When the
// last piece snaps the finish sound plays, the best time of the grid is
// replaced only by a strictly shorter game, the records file is written and
// a popup tells the times. Choosing a grid during a game asks first, in a
// popup; OK starts over on the chosen grid, Cancel goes on. Popups open in a
// window of their own at the status bar's level, so that the popup is all
// the reader can touch.
//
// The clock, the delayed fade and the animations' completions hold the
// screen weakly and are cancelled when it goes, so nothing runs on a
// released screen; pieces let go while their own touch is being handled
// stay valid until that handling has returned.
#include "components/exercise/PuzzlePieces.h"
#include "components/exercise/PuzzleRecords.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media { class AudioPlayer; }
namespace ui { class Button; class ImageView; class Label; class ScrollView; class View; class Window; }

class PuzzleViewContorller : public ui::ViewController, public PuzzleMoveDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PuzzleViewContorller();

public:
    static base::Strong<PuzzleViewContorller> create() { return base::make<PuzzleViewContorller>(); }
    ~PuzzleViewContorller() override;

    // The design space.
    static constexpr float kScreenWidth = 1024, kScreenHeight = 768;
    // The name of the finish sound in the resources folder.
    static constexpr const char* kFinishSound = "puzzle-finish.mp3";

    // The object's view, of the object's size (the design size when it has
    // none); it holds the screen view scaled to that size.
    void loadView() override;
    // Builds the screen (set imagePath and entityID first).
    void viewDidLoad() override;

    // ---- buttons ----
    void btnClick2plus3();
    void btnClick3plus4();
    void btnClick4plus6();
    void btnClickShowImage();
    void btnClickStart();

    // ---- the game ----
    // The confirmation during a game; otherwise a change of grid.
    void startNewGame();
    // Back to ready on the wanted grid, the pieces gone.
    void prepareNewGame();
    void redrawLines(int rows, int columns);
    void setBestLabel();
    static std::string getStringbyTimeInterval(double seconds) { return puzzle::timeText(seconds); }
    void mainTimerUpdate();
    // YES when every piece is placed; then finishes the game.
    bool checkDone();
    void readRecords();
    void saveRecords();
    void fadeoutImage();
    void onComponentStop();

    // ---- popups ----
    void showPopup();
    void showFinishPopup(const std::string& finishText, const std::string& bestText);
    void okClicked();
    void cancelClicked();
    void finishedOkClicked();
    // The box's turn for the interface orientation.
    gfx::AffineTransform transformForOrientation() const;

    // ---- pieces ----
    bool isRightGrid(MultiJigImageView& piece) override;
    void addPiecesToScroll();
    void resetContainerView();

    // The shuffle's pseudo-random source (one for every screen), seeded
    // once from the system; tests seed it to get a known order.
    static void seedShuffle(std::uint32_t seed);

    // ---- fields ----
    base::Weak<ui::Label> labelTime;
    base::Weak<ui::Label> labelFinish;
    base::Weak<ui::Label> labelBest;
    base::Strong<ui::ScrollView> scrollPieces;
    base::Strong<ui::View> piecesContainer;
    base::Strong<ui::ImageView> originImage;
    std::optional<UIImageCategory> curImage;
    base::Strong<ui::Window> fullScreenWindow;
    base::Strong<ui::View> alertView;
    std::vector<base::Strong<MultiJigImageView>> imagePieces;
    std::vector<base::Strong<ui::ImageView>> lines;
    gfx::ImagePtr lineh;
    gfx::ImagePtr linev;
    int rowcount = 1;
    int columncount = 1;
    int wantRow = 0;
    int wantColumn = 0;
    bool playing = false;
    bool readyToPlay = false;
    double bestInterval1 = -1;
    double bestInterval2 = -1;
    double bestInterval3 = -1;
    base::Strong<media::AudioPlayer> finishSound;
    double startTime = 0;   // wall-clock seconds
    base::Strong<base::Timer> mainTimer;
    std::string imagePath;   // "" when the record names no file in the folder
    std::string entityID;

    // The 1024 × 768 view that holds the board, the buttons, the labels and
    // the tray, and lifted pieces.
    base::Strong<ui::View> screenView;
    // The buttons, by their action.
    base::Weak<ui::Button> btn2plus3, btn3plus4, btn4plus6, btnShowImage, btnStart;
    // The labels of the open finish popup.
    base::Weak<ui::Label> popupFinishLabel, popupBestLabel;

    // The object's size in points.
    float width = 0;
    float height = 0;

    void setImagePath(const std::string& value) { imagePath = value; }
    void setWidth(float value) { width = value; }
    void setHeight(float value) { height = value; }
    void setEntityID(const std::string& value) { entityID = value; }

    // The best time of the current grid (by rowcount); none for another.
    double* currentBest();

protected:
    void teardown() override;

private:
    base::Strong<ui::Button> addButton(const gfx::Rect& frame, const char* normal, const char* pressed,
                                       void (PuzzleViewContorller::*action)());
    base::Strong<ui::Label> addLabel(ui::View& parent, const gfx::Rect& frame, const std::string& text);
    void presentPopup(const base::Strong<ui::View>& box);
    void closePopup();
    void removePieces();
    void setTrayContentFor(int pieces);
    gfx::Size objectSize() const;

    base::Weak<ui::Window> keyBeforePopup_;
};
