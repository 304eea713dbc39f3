#pragma once
// The drawing board of a colouring object: a background, an edit panel, the
// painting surface with the page's picture laid over it, two columns of
// eight colour buttons, an eraser, a clean button and a save button, laid
// out on a 1024 × 768 design board scaled to the object's size.
//
// Choosing a colour slides its button 20 design units out of its column
// (the one chosen before slides back) and sets the brush; the brush size
// follows the record's line thickness (11 − thickness / 2 as the brush
// divisor), the eraser paints white with 6-pixel stamps. Black is chosen
// 0.05 s after the board is built. Clean asks first and clears the drawing
// on "確定"; save composes the drawing with the page picture over it and
// writes it to the photo album. Nothing else is kept: the drawing goes with
// the board.
#include "components/exercise/MoveAnimation.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class PaintEntity;
class PaintingView;
namespace ui { class Button; class ImageView; }

class PaintViewController : public ui::ViewController, public ui::AlertDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    PaintViewController();

public:
    static base::Strong<PaintViewController> create() { return base::make<PaintViewController>(); }
    ~PaintViewController() override;

    // The plain view; both scales 1 until the board is built.
    void loadView() override;
    // Builds the board at (0, 0, width, height).
    void viewDidLoad() override;
    int supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    // ---- palette actions, each for its own button ----
    using ButtonRef = const base::Strong<ui::Button>&;
    void onBtnDarkPurpleColor(ButtonRef button);
    void onBtnPinkColor(ButtonRef button);
    void onBtnGreyColor(ButtonRef button);
    void onBtnOrangeColor(ButtonRef button);
    void onBtnWhiteGreyColor(ButtonRef button);
    void onBtnLightBlueColor(ButtonRef button);
    void onBtnMudColor(ButtonRef button);
    void onBtnLightGreenColor(ButtonRef button);
    void onBtnBlackColor(ButtonRef button);
    void onBtnBrownColor(ButtonRef button);
    void onBtnYellowColor(ButtonRef button);
    void onBtnGreenColor(ButtonRef button);
    void onBtnBuleColor(ButtonRef button);
    void onBtnRedColor(ButtonRef button);
    void onBtnSkyColor(ButtonRef button);
    void onBtnPurpleColor(ButtonRef button);
    void onBtnEraser(ButtonRef button);
    // Slides the selected button back and sets the brush divisor from the
    // line thickness.
    void checkCurrentBtn();

    // Shows the clean alert.
    void onBtnClean(ButtonRef button);
    // Composes the drawing with the page picture, shows the save alert and
    // hands the picture to the photo album.
    void onBtnSave(ButtonRef button);
    // The album's answer: the save alert goes, whatever the outcome.
    void saveComplete(const std::optional<std::string>& error);
    // The clean alert's answer: "確定" (1) clears the drawing.
    void alertViewClickedButtonAtIndex(ui::Alert* alert, int index) override;

    // A button with that frame and background picture whose touch-up-inside
    // runs the action; added to the screen's view.
    base::Strong<ui::Button> addBtn(const gfx::Rect& frame, const std::string& image,
                                    std::function<void(ButtonRef)> action);
    // The palette, clean and save buttons.
    void initPans();

    // The drawing and the page picture as the save writes them: the surface's
    // size at scale 1, the picture at its own size over the drawing.
    gfx::ImagePtr composedPicture() const;

    // ---- fields ----
    base::Strong<PaintingView> paintView;
    base::Weak<ui::Button> btnRedColor, btnGreenColor, btnBlackColor, btnOrangeColor, btnBrownColor,
        btnYellowColor, btnBuleColor, btnSkyColor, btnPurpleColor, btnEraser, darkPurpleColor, btnPinkColor,
        btnGreyColor, btnWhiteGreyColor, btnLightBlueColor, btnMudColor, btnLightGreenColor;
    base::Weak<ui::Button> btnSave, btnClean;
    std::unique_ptr<MoveAnimation> ma;
    std::unique_ptr<MoveAnimationReverse> mar;
    base::Weak<ui::Button> currentBtn;
    base::Strong<ui::ImageView> imageView;
    std::string imagePath;   // "" when the record's name names no file
    base::Strong<ui::Alert> saveAlert;
    base::Strong<ui::Alert> cleanAlert;
    float scaleW = 1.0f;
    float scaleH = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::shared_ptr<PaintEntity> entity;

    void setImagePath(const std::string& value) { imagePath = value; }
    void setWidth(float value) { width = value; }
    void setHeight(float value) { height = value; }
    void setEntity(const std::shared_ptr<PaintEntity>& value) { entity = value; }

    // The clean alert's tag.
    static constexpr int kCleanAlertTag = 2;

protected:
    void teardown() override;

private:
    // The three steps of choosing a colour for button b: slide (when it is
    // not the selected one), set the brush, select it.
    void choose(ButtonRef b, bool rightColumn, float red, float green, float blue, bool eraser = false);
    void chooseHSL(ButtonRef b, float hueDegrees, float saturation, float lightness);
};
