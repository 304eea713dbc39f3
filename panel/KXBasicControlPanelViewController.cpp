#include "panel/KXBasicControlPanelViewController.h"

#include "panel/KXNavView.h"
#include "panel/KXSearchViewController.h"

#include "book/KXBookEntity.h"
#include "book/KXButtonEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "page/KXBookControllerLink.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/ui/ModalContentView.h"

#include <algorithm>
#include <string>

namespace {

constexpr unsigned kNormal = ui::ControlStateNormal;
constexpr unsigned kHighlighted = ui::ControlStateHighlighted;
constexpr unsigned kSelected = ui::ControlStateSelected;

// Side of the page search view, in points.
constexpr float kSearchViewSide = 500;

bool inView(const base::Strong<ui::Button>& button, const ui::View* root) {
    return button && button->superview() == root;
}

// A picture the book names for a button, looked up inside the book folder
// only; none for a name that is empty or leaves the folder.
gfx::ImagePtr bookImage(const std::string& rootPath, const std::string& name) {
    if (auto path = base::Files::mediaPath(rootPath, name)) return gfx::Image::fromFile(*path);
    return nullptr;
}

void logButton(const char* name) { base::logEvent("panel", std::string("button ") + name); }

} // namespace

KXBasicControlPanelViewController::~KXBasicControlPanelViewController() = default;

void KXBasicControlPanelViewController::viewDidLoad() {
    KXBaseControlPanelViewController::viewDidLoad();
    orientation = -1;   // not yet told: the first layout uses the landscape records

    auto root = view();
    root->setBackgroundColor(gfx::Color{});

    // Built-in pictures: kind of picture, normal, pressed (highlighted or,
    // for music, selected) state.
    struct BuiltIn {
        base::Strong<ui::Button>* button;
        const char* normal;
        const char* other;
        unsigned otherState;
        bool background;
    };
    const BuiltIn builtIns[] = {
        {&btnOpenBookSnapshots, "ops.png", "ops_hg.png", kHighlighted, true},
        {&btnHome, "home.png", "home_hg.png", kHighlighted, true},
        {&btnNext, "next.png", "next_hg.png", kHighlighted, false},
        {&btnPre, "pre.png", "pre_hg.png", kHighlighted, false},
        {&btnExit, "exit.png", "exit_hg.png", kHighlighted, false},
        {&btnBgMusic, "bg_audio_hg.png", "bg_audio.png", kSelected, false},
        {&btnSearch, "search_page.png", "search_page_hd.png", kHighlighted, false},
    };
    for (const auto& b : builtIns) {
        auto button = ui::Button::create(ui::ButtonType::Custom);
        auto normal = gfx::Image::named(b.normal);
        auto other = gfx::Image::named(b.other);
        if (b.background) {
            button->setBackgroundImage(normal, kNormal);
            button->setBackgroundImage(other, b.otherState);
            button->setContentMode(ui::ContentMode::ScaleToFill);
        } else {
            button->setImage(normal, kNormal);
            button->setImage(other, b.otherState);
        }
        if (normal) button->setFrame({0, 0, normal->size().width, normal->size().height});
        *b.button = button;
    }

    // The search button joins the view after the music button: a button
    // outside the view could never be tapped. It is a page button like
    // next or home, so it leaves and comes back with them.
    for (auto* b : {&btnOpenBookSnapshots, &btnHome, &btnNext, &btnPre, &btnExit, &btnBgMusic, &btnSearch})
        root->addSubview(*b);

    auto self = weakSelf<base::Object>();
    auto connect = [&](const base::Strong<ui::Button>& button, void (KXBasicControlPanelViewController::*action)()) {
        button->addTarget(self, [this, action] { (this->*action)(); }, ui::ControlEventTouchUpInside);
    };
    connect(btnOpenBookSnapshots, &KXBasicControlPanelViewController::onBtnShowSnapshots);
    connect(btnHome, &KXBasicControlPanelViewController::onBtnHome);
    connect(btnNext, &KXBasicControlPanelViewController::onBtnNext);
    connect(btnPre, &KXBasicControlPanelViewController::onBtnPre);
    connect(btnExit, &KXBasicControlPanelViewController::onBtnExit);
    connect(btnBgMusic, &KXBasicControlPanelViewController::onBtnBgMusic);
    connect(btnSearch, &KXBasicControlPanelViewController::onBtnSearch);

    auto putAway = [](const base::Strong<ui::Button>& button) {
        button->setHidden(true);
        button->removeFromSuperview();
    };
    if (isHideBackBtn) putAway(btnExit);
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    if (!entity || !entity->isLoadNavi) putAway(btnOpenBookSnapshots);
    if (isPDFType) {
        // A document book has no pages to step through or search.
        for (auto* b : {&btnOpenBookSnapshots, &btnHome, &btnNext, &btnPre, &btnSearch}) putAway(*b);
    }
    allPageEntityArr.clear();
}

void KXBasicControlPanelViewController::placeButton(ui::Button& button,
                                                    const std::shared_ptr<KXButtonEntity>& landscape,
                                                    const std::shared_ptr<KXButtonEntity>& portrait, Dress dress,
                                                    float scale) {
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    const bool usePortrait = entity && entity->isVerHorMode &&
                             orientation != -1 && (orientation == 1 || orientation == 2);
    const KXButtonEntity* record = usePortrait ? portrait.get() : landscape.get();
    if (!record) {
        button.setFrame({});
        button.layer()->setOpacity(0);
        return;
    }
    button.setFrame({record->x * sx, record->y * sy, record->width * scale, record->height * scale});
    if (landscape && landscape->isUserDef && link) {
        const std::string root = link->getRootPath();
        auto normal = bookImage(root, record->btnImg);
        auto other = bookImage(root, record->btnHighlightImg);
        switch (dress) {
        case Dress::Background:
            button.setBackgroundImage(normal, kNormal);
            button.setBackgroundImage(other, kHighlighted);
            break;
        case Dress::Image:
            button.setImage(normal, kNormal);
            button.setImage(other, kHighlighted);
            break;
        case Dress::ImageSelected:
            button.setImage(normal, kNormal);
            button.setImage(other, kSelected);
            break;
        }
    }
    button.layer()->setOpacity(record->isVisible ? 1.0f : 0.0f);
}

void KXBasicControlPanelViewController::setup(const gfx::Rect& rect) {
    auto root = view();
    const float scale = std::min(sx, sy);
    auto link = bookController.lock();
    auto entity = link ? link->getEntity() : nullptr;
    using Record = std::shared_ptr<KXButtonEntity>;
    auto field = [&](Record KXBookEntity::*member) { return entity ? entity.get()->*member : Record{}; };

    placeButton(*btnOpenBookSnapshots, field(&KXBookEntity::snapBtn), field(&KXBookEntity::vsnapBtn),
                Dress::Background, scale);
    placeButton(*btnHome, field(&KXBookEntity::homeBtn), field(&KXBookEntity::vhomeBtn), Dress::Background, scale);
    placeButton(*btnNext, field(&KXBookEntity::rightBtn), field(&KXBookEntity::vrightBtn), Dress::Image, scale);
    placeButton(*btnPre, field(&KXBookEntity::leftBtn), field(&KXBookEntity::vleftBtn), Dress::Image, scale);

    const gfx::Rect exit = btnExit->frame();
    btnExit->setFrame({rect.midX() - exit.size.width / 2, 0, exit.size.width, exit.size.height});

    root->setFrame(rect);

    const Record music = field(&KXBookEntity::bgMusicBtn);
    placeButton(*btnBgMusic, music, music, Dress::ImageSelected, scale);

    const Record search = field(&KXBookEntity::searchBtn);
    if (search && !searchViewController) {
        searchViewController = KXSearchViewController::create();
        searchViewController->view()->setFrame({0, 0, kSearchViewSide, kSearchViewSide});
    }
    placeButton(*btnSearch, search, search, Dress::ImageSelected, scale);
}

void KXBasicControlPanelViewController::refreshPanel(int index, int count, bool enableNav) {
    curIndex = index;
    auto root = view();
    base::logEvent("panel", "refresh index=" + std::to_string(index) + " count=" + std::to_string(count) +
                                " nav=" + (enableNav ? "1" : "0"));
    for (auto* b : {&btnNext, &btnPre, &btnHome, &btnBgMusic, &btnSearch, &btnOpenBookSnapshots})
        (*b)->setHidden(false);

    // Buttons a page without navigation took out come back, in their first
    // order; those the book or the host keep out for good stay out: the
    // thumbnails button of a book without a navigation view, and the page
    // buttons of a document book.
    if (!inView(btnHome, root.get())) {
        auto link = bookController.lock();
        auto entity = link ? link->getEntity() : nullptr;
        const bool navigable = entity && entity->isLoadNavi;
        const std::pair<base::Strong<ui::Button>*, bool> back[] = {
            {&btnOpenBookSnapshots, navigable && !isPDFType},
            {&btnHome, !isPDFType},
            {&btnNext, !isPDFType},
            {&btnPre, !isPDFType},
            {&btnBgMusic, true},
            {&btnSearch, !isPDFType},
        };
        for (const auto& [button, allowed] : back)
            if (allowed && !inView(*button, root.get())) root->addSubview(*button);
    }

    if (!enableNav) {
        for (auto* b : {&btnNext, &btnPre, &btnHome, &btnOpenBookSnapshots, &btnBgMusic, &btnSearch})
            (*b)->setHidden(true);
        // Out of the view, so that the page gets the touches where they lie.
        for (auto* b : {&btnNext, &btnPre, &btnHome, &btnOpenBookSnapshots, &btnBgMusic, &btnSearch})
            (*b)->removeFromSuperview();
    } else {
        if (index == 0) btnPre->setHidden(true);
        if (index + 1 == count) btnNext->setHidden(true);
    }

    auto pager = turner();
    if (pager && pager->isSliderTurner()) {
        // Pages of the slider turner turn by swiping only.
        btnNext->setHidden(true);
        btnPre->setHidden(true);
        if (inView(btnExit, root.get())) {
            btnNext->removeFromSuperview();
            btnPre->removeFromSuperview();
        }
    }
}

void KXBasicControlPanelViewController::setEnabledAll(bool enabled) {
    for (auto* b : {&btnSearch, &btnBgMusic, &btnHome, &btnNext, &btnExit, &btnOpenBookSnapshots, &btnPre})
        if (*b) (*b)->setEnabled(enabled);
}

void KXBasicControlPanelViewController::enable() {
    base::logEvent("panel", "enable");
    setEnabledAll(true);
}

void KXBasicControlPanelViewController::disable() {
    base::logEvent("panel", "disable");
    setEnabledAll(false);
}

base::Strong<KXPageTurner> KXBasicControlPanelViewController::turner() const {
    auto link = bookController.lock();
    return link ? link->getFlipController() : nullptr;
}

void KXBasicControlPanelViewController::onBtnShowSnapshots() {
    logButton("snapshots");
    if (auto t = turner()) t->onNav();
}

void KXBasicControlPanelViewController::onBtnHome() {
    logButton("home");
    if (auto t = turner()) t->homePage();
}

void KXBasicControlPanelViewController::onBtnNext() {
    logButton("next");
    if (auto t = turner()) t->nextPage();
}

void KXBasicControlPanelViewController::onBtnPre() {
    logButton("previous");
    if (auto t = turner()) t->prePage();
}

void KXBasicControlPanelViewController::onBtnExit() {
    logButton("exit");
    // Closing releases this panel: the release steps run now, the memory
    // stays until the end of the turn, so returning from here is safe.
    if (auto link = bookController.lock()) link->close();
}

void KXBasicControlPanelViewController::onBtnBgMusic() {
    logButton("music");
    auto t = turner();
    if (!t) return;
    // Selected means the music is off; the turner flips the button.
    if (btnBgMusic->isSelected())
        t->playBackgroundMusic();
    else
        t->pauseBackgroundMusic();
}

void KXBasicControlPanelViewController::onBtnSearch() {
    logButton("search");
    if (!searchViewController) return;
    auto t = turner();
    auto nav = t ? t->getNavView() : nullptr;
    if (allPageEntityArr.empty() && nav) {
        // The page list is read once, from the section shown at the first
        // search.
        for (const auto& entry : nav->allPageIdArr) {
            if (entry.empty()) continue;
            // A page the pack lacks comes back without its id: left out.
            auto page = KXPageDecoder::decode(entry.front(), nav->rootpath);
            if (page && !page->entityid.empty()) allPageEntityArr.push_back(page);
        }
        searchViewController->setAllPageEntityArr(allPageEntityArr);
        searchViewController->setRootPath(nav->rootpath);
    }
    searchViewController->bookController = bookController;
    auto self = weakSelf<KXBasicControlPanelViewController>();
    searchViewController->onClose = [self] {
        if (auto s = self.lock()) s->dismissPopupViewController(true);
    };
    presentPopupViewController(searchViewController, true);
}
