#pragma once
// The share form: the current page's snapshot, a text area for a message, a
// publish button, a close button and a sign-in state. It is a shell: the
// publish button does nothing, and the sign-in button shows a wait notice
// that nothing takes away. Sharing that reaches the host goes through the
// "ShareToWeibo" notification of the turner and the slider panel, not
// through this form.
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <string>

class KXMagazinePopupViewController;

class KXSharePopupViewController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSharePopupViewController() = default;

public:
    ~KXSharePopupViewController() override;
    static base::Strong<KXSharePopupViewController> create() { return base::make<KXSharePopupViewController>(); }

    // Size of the laid-out form.
    static constexpr float kWidth = 438;
    static constexpr float kHeight = 258;
    // Width the snapshot is shown at; its height keeps the proportions.
    static constexpr float kSnapshotWidth = 100;
    static constexpr char kWaitTitle[] = "请稍等";

    // The page snapshot.
    base::Strong<ui::ImageView> imgView;
    // The message (multi-line, editable; nothing reads it).
    base::Strong<ui::TextView> textField;
    base::Strong<ui::Button> btnPublish;
    // Never made.
    base::Strong<ui::Button> btnUser;
    base::Strong<ui::ImageView> bgImg;
    base::Strong<ui::ImageView> textBgImg;
    // The share-target popup that presented the form (not owned).
    base::Weak<KXMagazinePopupViewController> mpViewController;
    // Full path of the snapshot picture.
    std::string snappath;
    // The wait notice; made at the first sign-in press.
    base::Strong<ui::Alert> waitAlert;
    // Sign-in state: a button that takes no touches, never selected.
    base::Strong<ui::Button> btnState;
    // Shown only while signed in, which never happens.
    base::Strong<ui::Button> btnLogin;
    base::Strong<ui::Button> btnClose;

    void setImgView(const base::Strong<ui::ImageView>& value) { imgView = value; }
    void setTextField(const base::Strong<ui::TextView>& value) { textField = value; }
    void setBtnPublish(const base::Strong<ui::Button>& value) { btnPublish = value; }
    void setBtnUser(const base::Strong<ui::Button>& value) { btnUser = value; }
    void setBgImg(const base::Strong<ui::ImageView>& value) { bgImg = value; }
    void setTextBgImg(const base::Strong<ui::ImageView>& value) { textBgImg = value; }
    void setMpViewController(const base::Weak<KXMagazinePopupViewController>& value) { mpViewController = value; }
    void setSnappath(const std::string& value) { snappath = value; }
    void setWaitAlert(const base::Strong<ui::Alert>& value) { waitAlert = value; }
    void setBtnState(const base::Strong<ui::Button>& value) { btnState = value; }
    void setBtnLogin(const base::Strong<ui::Button>& value) { btnLogin = value; }
    void setBtnClose(const base::Strong<ui::Button>& value) { btnClose = value; }

    // Makes the controls.
    void viewDidLoad() override;
    void onLogin();
    // Does nothing: the form offers the controls only.
    void onPublish();
    // Shows the wait notice (made on first use).
    void showWait();
    // Asks the share-target popup to take the form away.
    void onClose();
    // Lays the form out (438 x 258) and adds the controls; called once,
    // after snappath and mpViewController are set.
    void setup();

protected:
    void teardown() override;
};
