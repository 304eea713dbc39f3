/*
 * Builds and lays out the share form in two steps. viewDidLoad makes the controls and wires their
 * actions; setup then sizes the root, reads the snapshot from snappath, places the controls and
 * adds them, so it relies on viewDidLoad having run. Closing is passed to the popup held in
 * mpViewController, while the wait notice is kept in waitAlert from its first showing until
 * teardown.
 */
#include "panel/KXSharePopupViewController.h"

#include "panel/KXMagazinePopupViewController.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicator.h"

namespace {

constexpr unsigned kShareNormal = ui::ControlStateNormal;
constexpr unsigned kShareHighlighted = ui::ControlStateHighlighted;
constexpr unsigned kShareSelected = ui::ControlStateSelected;

} // namespace

KXSharePopupViewController::~KXSharePopupViewController() = default;

void KXSharePopupViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto self = weakSelf<KXSharePopupViewController>();

    bgImg = ui::ImageView::create();
    bgImg->setImage(gfx::Image::named("sns_bg.png"));
    btnClose = ui::Button::create(ui::ButtonType::Custom);
    textField = ui::TextView::create();
    textBgImg = ui::ImageView::create();
    textBgImg->setImage(gfx::Image::named("text_bg.png"));
    imgView = ui::ImageView::create();

    btnClose->setImage(gfx::Image::named("close_btn_n.png"), kShareNormal);

    btnPublish = ui::Button::create(ui::ButtonType::Custom);
    btnPublish->setImage(gfx::Image::named("sc_send_btn_n.png"), kShareNormal);
    btnPublish->addTarget(self, [this] { onPublish(); }, ui::ControlEventTouchUpInside);

    btnClose->setImage(gfx::Image::named("close_btn_h.png"), kShareHighlighted);
    btnClose->addTarget(self, [this] { onClose(); }, ui::ControlEventTouchUpInside);

    btnState = ui::Button::create(ui::ButtonType::Custom);
    btnState->setUserInteractionEnabled(false);
    btnState->setImage(gfx::Image::named("sns_logout.png"), kShareNormal);
    btnState->setImage(gfx::Image::named("sns_login.png"), kShareSelected);
    // Must be settled before btnLogin is made, whose visibility is read from this state: not
    // selected means hidden.
    btnState->setSelected(false);

    btnLogin = ui::Button::create(ui::ButtonType::Custom);
    btnLogin->setImage(gfx::Image::named("sns_logout_btn.png"), kShareNormal);
    btnLogin->setHidden(!btnState->isSelected());
    // Acts as soon as the finger goes down, unlike the publish and close buttons, which act on
    // release inside.
    btnLogin->addTarget(self, [this] { onLogin(); }, ui::ControlEventTouchDown);
}

void KXSharePopupViewController::onLogin() { showWait(); }

void KXSharePopupViewController::onPublish() {}

void KXSharePopupViewController::showWait() {
    // One notice serves each press, so the spinner is added and started only once.
    if (!waitAlert) {
        waitAlert = ui::Alert::create(kWaitTitle, "", {}, "");
        auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::White);
        spinner->setFrame({117, 40, 50, 50});
        waitAlert->addSubview(spinner);
        spinner->startAnimating();
    }
    waitAlert->show();
}

void KXSharePopupViewController::onClose() {
    // The popup is held weakly; if it is already gone, the press does nothing.
    if (auto popup = mpViewController.lock()) popup->closeWBSharePopup();
}

void KXSharePopupViewController::setup() {
    auto root = view();
    root->setFrame({0, 0, kWidth, kHeight});
    root->setBackgroundColor(gfx::Color::clear());
    const float w = root->frame().size.width;
    const float h = root->frame().size.height;

    // The root's frame starts at (0, 0), so it can serve unchanged as the frame of a subview.
    bgImg->setFrame(root->frame());
    btnClose->setFrame({w - 38, 7, 30, 30});
    textField->setFrame({10, 18, 210, 133});
    textField->setBackgroundColor(gfx::Color::clear());
    gfx::Rect textBg = textField->frame();
    // The background reaches 10 points above the text and keeps the same bottom edge: y 18 and
    // height 133 become 8 and 143, both ending at 151.
    textBg.origin.y -= 10;
    textBg.size.height += 10;
    textBgImg->setFrame(textBg);
    btnPublish->setFrame({w - 90, h - 38, 80, 31});

    // The snapshot, 100 wide, keeping its proportions; an unreadable file
    // shows nothing.
    auto picture = snappath.empty() ? nullptr : gfx::Image::fromFile(snappath);
    float shownHeight = 0;
    // The width test guards the division. A 300 x 400 picture is shown 100 x 133.3; with no usable
    // picture the height stays 0.
    if (picture && picture->size().width > 0)
        shownHeight = picture->size().height * kSnapshotWidth / picture->size().width;
    imgView->setImage(picture);
    imgView->setFrame({240, 12, kSnapshotWidth, shownHeight});

    // Both sign-in controls are centred on the same line: 218 + 14 and 223 + 9 are both 232.
    btnState->setFrame({10, h - 40, 80, 28});
    btnLogin->setFrame({100, h - 35, 60, 18});

    // Added from back to front: the form's background comes first, and textBgImg goes before
    // textField so that it does not cover the message.
    for (const base::Strong<ui::View>& part :
         {base::Strong<ui::View>(bgImg), base::Strong<ui::View>(btnClose), base::Strong<ui::View>(textBgImg),
          base::Strong<ui::View>(textField), base::Strong<ui::View>(btnPublish), base::Strong<ui::View>(imgView),
          base::Strong<ui::View>(btnState), base::Strong<ui::View>(btnLogin)})
        root->addSubview(part);
}

void KXSharePopupViewController::teardown() {
    // The wait notice belongs to the form: it goes with it.
    if (auto alert = std::move(waitAlert))
        if (alert->isVisible()) alert->dismiss(0, false);
    ui::ViewController::teardown();
}
