#pragma once
// The component of an image object: one picture from the publication
// folder, shown in one of four ways chosen by its record (ImageEntity):
//   - plain: the picture in a KXImage, which is the root view;
//   - long ("ImageType" "text_hor_image" / "text_ver_image"): the picture in
//     a zoom host that scrolls one way only, fitted to the width (scrolled up
//     and down) or to the height (scrolled sideways, first seen at its right
//     end);
//   - zoom in place ("IsAllowUserZoom", "ZoomType" "zoom_inner" or absent):
//     the zoom host zooms the picture from 1 to 4 times inside the frame;
//   - pinch scaling ("IsAllowUserZoom" with another "ZoomType"): a pinch
//     scales the whole object, and its linked containers with it, between
//     1 and 2.5 times.
//
// The picture is the file named by the record's media id inside the
// publication folder; a name that is empty, absolute, or climbs out of the
// folder names no file. A missing or unreadable picture leaves the image view
// empty (a long picture then gets an empty scroller whose content is its
// frame). A hidden object holds no decoded picture: `hide` drops it, `show`
// loads it again.
//
// The picture is decoded at the pixels it is shown at, not at its file's
// size: the object's size times the screen scale, times the largest zoom
// for a picture the reader may zoom (4 in place, 2.5 by pinch), and for a
// long picture the size it is fitted to. So a page's memory follows what
// it shows, however large its files.
#include "page/Component.h"

#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>

class ImageEntity;
class KXImage;
namespace ui { class GestureRecognizer; }

class ImageComponent : public Component, public ui::ScrollViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ImageComponent();

public:
    ~ImageComponent() override;

    // Builds the views from the record (an ImageEntity; any other record
    // leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // The image view's frame becomes (0, 0, root view width, root view
    // height): the picture fills its zoom host.
    void setImageSize();
    // Loads the picture when the image view holds none.
    void show() override;
    // Takes the picture out of the image view.
    void hide() override;

    // ---- what the page runtime asks of image objects ----
    // The turner may print the picture.
    bool isPrintable() const override { return true; }
    // The image view.
    base::Strong<ui::View> innerImageView() const override;
    // A wipe acts on the image view when the picture sits in a scroll view
    // inside the component (the record names an image type).
    base::Strong<ui::View> wipeAnimationView() const override;
    // Zoom followers take `linkSizeRate`.
    std::optional<float> linkageSizeRate() const override { return linkSizeRate; }
    // A picture the reader may zoom fills its zoom host (setImageSize).
    void fitZoomableImage() override;

    // ---- zoom host ----
    base::Strong<ui::View> viewForZoomingInScrollView(ui::ScrollView* scrollView) override;
    // Below 1.05 the host springs back to 1.0, stops scrolling and becomes
    // draggable; at 1.05 or more it keeps the scale as the size rate,
    // scrolls and is not draggable.
    void scrollViewDidEndZooming(ui::ScrollView* scrollView, ui::View* view, float scale) override;
    // One step of the pinch on the zoom host (pinch scaling).
    void pinGestureRecognizer(ui::GestureRecognizer& recognizer);

    // ---- fields ----
    base::Strong<KXImage> imv() const { return _imv.lock(); }
    std::shared_ptr<ImageEntity> im;   // owned
    std::string imagePath;             // the picture file; "" when the name names no file
    float lastScale = 1.0f;            // the pinch's scale at its previous step
    float linkSizeRate = 0.0f;         // scale of the last zoom in place that ended at 1.05 or more

    void setIm(const std::shared_ptr<ImageEntity>& value) { im = value; }
    void setImagePath(const std::string& value) { imagePath = value; }
    void setLinkSizeRate(float value) { linkSizeRate = value; }

protected:
    // Takes the image view and the root view out of the page, then lets go
    // of the record and the views.
    void teardown() override;

    // The pixel size the picture is decoded for (see above).
    gfx::PixelSize pictureBound() const { return _pictureBound; }

private:
    gfx::ImagePtr loadPicture() const;
    base::Weak<KXImage> _imv;   // the root view's tree keeps it
    gfx::PixelSize _pictureBound{1, 1};
};
