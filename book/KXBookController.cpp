#include "book/KXBookController.h"

#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXBookViewController.h"
#include "book/KXPageDecoder.h"
#include "book/bookLoom.h"
#include "components/exercise/CounterComponent.h"
#include "components/exercise/TimerComponent.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "page/KXDefaultRecord.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXIndesignControlPanelViewController.h"
#include "panel/KXMagazineViewController.h"
#include "readers/EPubViewController.h"
#include "readers/KXReaderViewController.h"
#include "readers/ReaderDocument.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/PathForms.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The text size of scrolling text, kept in the user defaults while a book
// is open.
constexpr char kStaticFontSizeKey[] = "SStaticFontSize";

// The turning style of a "BookFlipType"; empty for none.
std::string strategyFor(const std::string& flipType) {
    if (flipType == "corner_flip") return "FLIP_CURVERFLIP";
    if (flipType == "hard_flip") return "HARD_FLIP";
    if (flipType == "slider_flip") return "FLIP_SLIDE";
    return {};
}

// Why the document file of a book (its PDF, its EPUB archive) gives nothing
// to show: the file cannot be read, or it can and `shownNot` says what is
// wrong with it ("is not a PDF that can be shown (...)").
std::string documentProblem(const std::string& file, const std::string& shownNot) {
    const std::string name = base::Files::lastComponent(file);
    const int why = base::Files::whyUnreadable(file);
    if (why == ENOENT) return name + " is missing";
    if (why == EISDIR || why == EINVAL) return name + " is not a file";
    if (why != 0) return name + " cannot be read: " + std::strerror(why);
    return name + " " + shownNot;
}

// The answer to the alert of a book that cannot be opened: once the alert
// has gone, the book closes as its exit button closes it.
class LeaveTheBook : public ui::AlertDelegate {
public:
    explicit LeaveTheBook(base::Weak<KXBookController> book) : book_(std::move(book)) {}
    void alertViewDidDismissWithButtonIndex(ui::Alert*, int) override {
        if (auto book = book_.lock()) book->close();
    }

private:
    base::Weak<KXBookController> book_;
};

} // namespace

KXBookController::~KXBookController() = default;

// ---- the device and book tables ----

bool KXBookController::isPhone() { return ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone; }

bool KXBookController::isTallScreen() {
    const gfx::Size mode = ui::Screen::main().currentModeSize();
    return mode.width == 640 && mode.height == 1136;
}

bool KXBookController::isTallPhone() { return isPhone() && isTallScreen(); }

gfx::Rect KXBookController::documentFrame() {
    if (!isPhone()) return {0, -20, 768, 1024};
    if (isTallScreen()) return {0, -20, 320, 568};
    return {0, -20, 320, 480};
}

bool KXBookController::isDocumentBook() const {
    return entity && (entity->bookType == kBookTypePDF || entity->bookType == kBookTypeEPUB);
}

float KXBookController::bookWidth() const {
    const bool vertical = entity && entity->isVerticalMode;
    if (entity && entity->width > 0) return static_cast<float>(entity->width);
    return vertical ? 768.0f : 1024.0f;
}

float KXBookController::bookHeight() const {
    const bool vertical = entity && entity->isVerticalMode;
    if (entity && entity->height > 0) return static_cast<float>(entity->height);
    return vertical ? 1024.0f : 768.0f;
}

int KXBookController::getBookType() const {
    if (!entity) return 2;
    if (entity->bookType == kBookTypePDF) return 1;
    if (entity->bookType == kBookTypeEPUB) return 0;
    return 2;
}

base::Strong<KXPageTurner> KXBookController::getFlipController() const { return flipController.lock(); }

base::Strong<ui::ViewController> KXBookController::getFlipBaseViewController() const {
    return flipBaseViewController;
}

// ---- opening ----

bool KXBookController::loadBookEntity(const std::string& bookFolder) {
    // Made absolute once, here: the book's files are also handed on as file
    // addresses (web objects, EPUB chapters), which need absolute paths.
    const std::string folder = base::absolutePath(bookFolder);
    rootPath = folder;
    cannotShow_.clear();
    entity = KXBookDecoder::decode(folder);
    if (!entity) return false;
    if (entity->bookType == kBookTypePDF) {
        // A fresh document at page 1 in the PDF viewer; a file that cannot
        // be opened gives no viewer, and the book shows an alert once it is
        // on screen (strartView).
        const std::string file = base::Files::appendComponent(folder, "book.pdf");
        auto document = pdf::ReaderDocument::open(file, {}, true);
        if (document)
            readerViewController = KXReaderViewController::initWithReaderDocument(document, documentFrame(), 1, true);
        if (!readerViewController)
            cannotShow_ =
                documentProblem(file, "is not a PDF that can be shown (damaged, locked by a password or without a page)");
    } else if (entity->bookType == kBookTypeEPUB) {
        // The EPUB screen for the device opens "book.epub"; a missing or
        // broken archive gives an empty book and the screen's alert, whose
        // OK closes the book, once the screen has read it
        // (documentCannotBeOpened).
        auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
        ePubViewController = screen;
        screen->loadEpub(base::Url::fileUrl(base::Files::appendComponent(folder, "book.epub")).toString());
        screen->setBookController(weakSelf<KXBookController>());
    } else {
        // The pages come from this book's own pack: its index is built now
        // (an index left by a book before goes), and a pack that cannot be
        // read is known before anything is shown.
        KXPageDecoder::close();
        KXPageDecoder::initXmlManager(folder);
        cannotShow_ = KXPageDecoder::packProblem();
    }
    if (!cannotShow_.empty())
        TRACE("%s cannot be shown: %s; the book shows the alert that says so",
              base::Files::lastComponent(folder).c_str(), cannotShow_.c_str());
    setupOrientation();
    return true;
}

void KXBookController::setupOrientation() {
    if (!entity || entity->isVerHorMode) return;
    ui::Application& app = ui::Application::shared();
    if (isDocumentBook() || entity->isVerticalMode) app.setStatusBarOrientation(ui::OrientationPortrait);
    else app.setStatusBarOrientation(ui::OrientationLandscapeLeft);
}

base::Strong<KXBaseControlPanelViewController> KXBookController::makePanel() const {
    const std::string navType = entity ? entity->navType : std::string();
    if (navType == kNavTypeBasic) {
        auto panel = KXBasicControlPanelViewController::create();
        panel->setIsHideBackBtn(isHideBackBtn);
        return panel;
    }
    // The host's flags are set before the panel's view is first used: the
    // view's set-up reads them to decide which buttons exist.
    if (navType == kNavTypeIndesign) {
        auto panel = KXIndesignControlPanelViewController::create();
        panel->setIsHideBackBtn(isHideBackBtn);
        panel->setIsHideWeiboBtn(isHideWeiboBtn);
        return panel;
    }
    auto panel = KXMagazineViewController::create();
    panel->setIsHideBackBtn(isHideBackBtn);
    return panel;
}

void KXBookController::setFactors() {
    const float w = frameRect.size.width;
    const float h = frameRect.size.height;
    const float bw = bookWidth();
    const float bh = bookHeight();
    float sx = 1, sy = 1;
    if (entity && entity->isVerticalMode) {
        sx = w / bw;
        sy = h / bh;
    } else {
        sx = h / bw;
        sy = w / bh;
    }
    // The page decoder lays pages out on the book's size: it gets the size
    // the factors were made with, defaults included.
    KXPageDecoder::setBookWidth(bw);
    KXPageDecoder::setBookHeight(bh);
    KXPageDecoder::setSX(sx);
    KXPageDecoder::setSY(sy);
    if (controlPanelViewController) {
        controlPanelViewController->setSx(sx);
        controlPanelViewController->setSy(sy);
    }
    if (entity && entity->isVerHorMode) {
        const float sx1 = w / bh;
        const float sy1 = h / bw;
        KXPageDecoder::setSX1(sx1);
        KXPageDecoder::setSY1(sy1);
        if (controlPanelViewController) {
            controlPanelViewController->setSx1(sx1);
            controlPanelViewController->setSy1(sy1);
        }
    }
}

void KXBookController::setup(const gfx::Rect& rect) {
    if (!bookviewcontroller) {
        bookviewcontroller = base::make<KXBookViewController>();
        bookviewcontroller->view()->setFrame(rect);
        bookviewcontroller->view()->autoresizesSubviews = false;
        bookviewcontroller->setBookController(strongSelf<KXBookController>());
    } else {
        bookviewcontroller->view()->setFrame(rect);
    }

    frameRect = rect;
    if (isTallPhone()) {
        if (entity && entity->deviceType == kDeviceTypeTallPhone) frameRect = {0, 0, 320, 568};
        else if (entity && entity->isVerticalMode) frameRect = {0, 44, 320, 480};
        else frameRect = {44, 0, 320, 480};
    }
    base::Strong<ui::View> screenView = bookviewcontroller->view();
    screenView->setFrame(frameRect);

    if (!isDocumentBook()) {
        if (!bookviewcontroller->publicCoverBackGroundImageView) {
            auto cover = ui::ImageView::create(frameRect);
            cover->setBackgroundColor(gfx::Color::white());
            bookviewcontroller->setPublicCoverBackGroundImageView(cover);
        }
        if (!flipBaseViewController) {
            flipBaseViewController = base::make<KXFlipBaseViewController>();
            flipBaseViewController->view()->setFrame(frameRect);
            flipBaseViewController->setBookEntity(entity);
        } else {
            flipBaseViewController->view()->setFrame(frameRect);
        }
        if (!controlPanelViewController) {
            controlPanelViewController = makePanel();
            controlPanelViewController->setBookController(strongSelf<KXBookController>());
        }
        KXPageDecoder::setHorVerMode(entity && entity->isVerHorMode);
        setFactors();
        screenView->addSubview(bookviewcontroller->publicCoverBackGroundImageView);
        screenView->addSubview(flipBaseViewController->view());
        screenView->addSubview(controlPanelViewController->view());
        return;
    }

    // Document books: the reader screen and the basic panel over it.
    screenView->setFrame(documentFrame());
    if (!controlPanelViewController) {
        auto panel = KXBasicControlPanelViewController::create();
        if (entity->bookType == kBookTypeEPUB) {
            panel->setIsHideBackBtn(true);
            if (auto screen = std::dynamic_pointer_cast<EPubViewController>(ePubViewController))
                screen->setIsHideBackBtn(isHideBackBtn);
        } else {
            panel->setIsHideBackBtn(isHideBackBtn);
        }
        panel->setIsPDFType(true);
        controlPanelViewController = panel;
    }
    // Linked before its view is first used: the panel reads the book when
    // its view loads.
    controlPanelViewController->setBookController(strongSelf<KXBookController>());
    controlPanelViewController->view()->setFrame(frameRect);
    controlPanelViewController->setup(frameRect);
    const base::Strong<ui::ViewController>& reader =
        entity->bookType == kBookTypePDF ? readerViewController : ePubViewController;
    if (reader) screenView->addSubview(reader->view());
    screenView->addSubview(controlPanelViewController->view());
    screenView->setBackgroundColor(gfx::Color::white());
}

void KXBookController::openBook() {
    const bool vertical = entity && entity->isVerticalMode;
    gfx::Rect area = frameRect;
    if (!vertical) {
        const bool letterbox = isTallPhone() && !(entity && entity->deviceType == kDeviceTypeTallPhone);
        area = {letterbox ? 44.0f : 0.0f, 0, frameRect.size.height, frameRect.size.width};
    }
    if (flipBaseViewController) flipBaseViewController->view()->setFrame(area);
    if (controlPanelViewController) controlPanelViewController->view()->setFrame(area);
    if (bookviewcontroller && bookviewcontroller->publicCoverBackGroundImageView)
        bookviewcontroller->publicCoverBackGroundImageView->setFrame(area);
    if (isDocumentBook()) return;

    // Every opened book starts with no static timer state kept and the
    // counters' shared count unset.
    TimerComponent::resetGlobal();
    CounterComponent::resetGlobal();

    if (entity && flipBaseViewController) {
        const std::string strategy = strategyFor(entity->filpType);
        if (!strategy.empty()) flipBaseViewController->initStrategy(strategy);
    }
    base::Strong<KXFlipBaseController> flip =
        flipBaseViewController ? flipBaseViewController->getFlipController() : nullptr;
    flipController = flip;
    if (flip) {
        flip->setBookViewController(bookviewcontroller);
        flip->setRootPath(rootPath);
        flip->setBookEntity(entity);
        flip->setControlPanelViewController(controlPanelViewController);
        if (bookviewcontroller) flip->setPublicCoverBackGroundImageView(bookviewcontroller->publicCoverBackGroundImageView);
        flip->openBook();
    }
    if (controlPanelViewController) controlPanelViewController->setup(flip ? flip->getPageRect() : gfx::Rect{});
}

void KXBookController::strartView() {
    // A PDF book without its viewer, or an interactive book whose pages
    // cannot be read, would be a white screen with the panel's buttons: the
    // reader is told, and the answer leaves it; the event log and the host
    // are told why.
    // An EPUB book's screen says itself that its archive cannot be opened.
    if (!cannotShow_.empty() && !isEpubBook()) {
        if (openFailureAlert_) return;
        tellCannotBeShown();
        openFailureAnswer_ = std::make_shared<LeaveTheBook>(weakSelf<KXBookController>());
        openFailureAlert_ =
            ui::Alert::create(kOpenErrorTitle, isDocumentBook() ? kPdfOpenErrorMessage : kBookOpenErrorMessage,
                              openFailureAnswer_, kOpenErrorButton);
        openFailureAlert_->show();
        return;
    }
    if (isDocumentBook()) return;
    if (auto flip = turner()) flip->strartView();
}

void KXBookController::documentCannotBeOpened() {
    if (!cannotShow_.empty() || !isEpubBook()) return;
    cannotShow_ = documentProblem(base::Files::appendComponent(rootPath, "book.epub"),
                                  "is not an EPUB that can be shown (not a zip archive, or without a chapter to show)");
    TRACE("%s cannot be shown: %s; its screen shows the alert that says so",
          base::Files::lastComponent(rootPath).c_str(), cannotShow_.c_str());
    tellCannotBeShown();
}

bool KXBookController::isEpubBook() const { return entity && entity->bookType == kBookTypeEPUB; }

void KXBookController::tellCannotBeShown() {
    base::logEvent("book", "cannot be shown: " + cannotShow_);
    bookLoom::bookCannotBeShown(rootPath, cannotShow_);
}

// ---- rotation and position ----

bool KXBookController::checkOrientation(int orientation) {
    if (!entity) return false;
    if (isDocumentBook()) return orientation == 1 || orientation == 2;
    if (entity->isVerHorMode) {
        auto flip = turner();
        return flip && flip->checkOrientation(orientation);
    }
    if (orientation == 1 || orientation == 2) return entity->isVerticalMode;
    return !entity->isVerticalMode;
}

void KXBookController::changeToOrientation(int orientation) {
    if (!checkOrientation(orientation)) return;
    auto flip = turner();
    if (flip) flip->changeToOrientation(orientation);
    if (!controlPanelViewController) return;
    controlPanelViewController->setOrientation(orientation);
    if (!isDocumentBook()) {
        controlPanelViewController->setup(flip ? flip->getPageRect() : gfx::Rect{});
    } else if (!isPhone()) {
        controlPanelViewController->setup({0, 0, 768, 1024});
    } else {
        controlPanelViewController->setup(isTallScreen() ? gfx::Rect{0, 0, 320, 568} : gfx::Rect{0, 0, 320, 480});
    }
}

std::string KXBookController::getCurPageIndex() const {
    // The reader screen's page; a document book without its screen gives 0.
    if (isDocumentBook()) {
        if (entity->bookType == kBookTypeEPUB) {
            auto screen = std::dynamic_pointer_cast<EPubViewController>(ePubViewController);
            return std::to_string(screen ? screen->getCurPageIndex() : 0);
        }
        auto viewer = std::dynamic_pointer_cast<KXReaderViewController>(readerViewController);
        return std::to_string(viewer ? viewer->getCurrentPage() : 0);
    }
    auto flip = turner();
    if (!flip) return "0.0";
    return std::to_string(flip->currentSectionIndex) + "." + std::to_string(flip->currentPageIndex);
}

// ---- closing ----

void KXBookController::close() {
    ui::Accelerometer& accelerometer = ui::Accelerometer::shared();
    if (accelerometer.delegate()) accelerometer.clearDelegate();
    base::UserDefaults::standard().remove(kStaticFontSizeKey);
    base::UserDefaults::standard().synchronize();
    KXDefaultRecord::shareRecord().removeAllObjects();
    KXPageDecoder::close();
    if (auto flip = turner()) flip->close();
    if (auto facade = apBook.lock()) facade->closeBook();
}

void KXBookController::teardown() {
    releaseBook();
    base::Object::teardown();
}

void KXBookController::releaseBook() {
    if (releasedBook_) return;
    releasedBook_ = true;
    // A book that goes takes its alert with it, unanswered.
    if (openFailureAlert_) {
        openFailureAlert_->setDelegate({});
        if (openFailureAlert_->isVisible()) openFailureAlert_->dismiss(0, false);
        openFailureAlert_.reset();
    }
    openFailureAnswer_.reset();
    if (readerViewController && readerViewController->isViewLoaded())
        readerViewController->view()->removeFromSuperview();
    readerViewController.reset();
    if (ePubViewController && ePubViewController->isViewLoaded()) ePubViewController->view()->removeFromSuperview();
    ePubViewController.reset();
    KXPageDecoder::setSX(1.0f);
    KXPageDecoder::setSY(1.0f);
    KXPageDecoder::setSX1(1.0f);
    KXPageDecoder::setSY1(1.0f);
    if (bookviewcontroller && bookviewcontroller->isViewLoaded()) bookviewcontroller->view()->removeFromSuperview();
    bookviewcontroller.reset();
    rootPath.clear();
    entity.reset();
    if (controlPanelViewController && controlPanelViewController->isViewLoaded())
        controlPanelViewController->view()->removeFromSuperview();
    controlPanelViewController.reset();
    flipBaseViewController.reset();
    flipController.reset();
}
