/*
 * Finds the pages whose description contains the submitted text and shows them as tappable
 * snapshots. A submission empties showPageEntity and results_, folds the text and each description
 * to one letter case, and appends a page and its button for every match. The two lists stay
 * parallel: a button carries its index, which btnClicked uses to look the page up, so they must be
 * cleared and filled together. A tap turns the page through the weakly held bookController, then
 * calls onClose.
 */
#include "panel/KXSearchViewController.h"

#include "book/KXPageEntity.h"
#include "page/KXBookControllerLink.h"
#include "page/KXPageTurner.h"
#include "platform/base/Files.h"

#include <algorithm>
#include <cstdint>

namespace {

// Grid of the results: two columns of 100-point snapshots, 150 points
// apart, from (100, 100).
constexpr float kGridOrigin = 100;
constexpr float kGridPitch = 150;
constexpr float kResultSide = 100;

// The code points of a UTF-8 text with letter case folded: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals become small letters. A
// byte that starts no valid sequence stands for itself, so any text folds.
std::u32string folded(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        char32_t c = s[i];
        std::size_t len = 1;
        // Bytes 0xC2 to 0xF4 can lead a sequence. For "É" (C3 89), want is 2, v starts at 3 and
        // becomes (3 << 6) | 9 = 0xC9, which the folding below turns into 0xE9, "é".
        if (c >= 0xC2 && c <= 0xF4) {
            const std::size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // A sequence cut off by the end of the text is not read past it; its lead byte is kept
            // as a single character.
            if (i + want <= n) {
                char32_t v = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
                bool ok = true;
                for (std::size_t k = 1; k < want; ++k) {
                    if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
                    v = (v << 6) | (s[i + k] & 0x3F);
                }
                if (ok) { c = v; len = want; }
            }
        }
        // After a malformed sequence len is still 1, so decoding resumes at the very next byte.
        i += len;
        // Where capitals and small letters alternate, the even code is the capital. 0xD7 is the
        // multiplication sign and 0x3A2 is unassigned, so both are left alone.
        if (c >= U'A' && c <= U'Z') c += 0x20;
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;
        else if (c >= 0x100 && c <= 0x137 && c % 2 == 0) c += 1;
        else if (c >= 0x14A && c <= 0x177 && c % 2 == 0) c += 1;
        else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) c += 0x20;
        else if (c >= 0x410 && c <= 0x42F) c += 0x20;
        else if (c >= 0x400 && c <= 0x40F) c += 0x50;
        out.push_back(c);
    }
    return out;
}

} // namespace

KXSearchViewController::~KXSearchViewController() = default;

void KXSearchViewController::loadView() {
    auto root = ui::View::create({0, 0, 500, 500});
    root->setBackgroundColor(gfx::Color::fromWhite(1));
    searchBar_ = ui::SearchBar::create({0, 10, 500, 40});
    searchBar_->setPlaceholder("Search...");
    searchBar_->setDelegate(weakSelf<KXSearchViewController>());
    searchBar_->setShowsCancelButton(false, false);
    // The bar lies on the white view without its own background.
    if (!searchBar_->subviews().empty()) searchBar_->subviews().front()->removeFromSuperview();
    root->addSubview(searchBar_);
    showPageEntity.clear();
    setView(root);
}

void KXSearchViewController::searchBarSearchButtonClicked(ui::SearchBar* bar) {
    // Asked for before the lists are filled: loadView clears showPageEntity, so a load started
    // inside the loop would lose matches.
    view();
    showPageEntity.clear();
    // Results of an earlier search go: a new search lays its results from
    // the first grid place.
    ui::View::removeFromSuperviews(std::vector<base::Strong<ui::View>>(results_.begin(), results_.end()));
    results_.clear();
    if (bar) bar->resignFirstResponder();
    const std::string text = bar ? bar->text() : std::string();
    // An empty needle would be found at position 0 of each description, so the search ends here
    // with the old results already gone.
    if (text.empty()) return;
    const std::u32string needle = folded(text);

    auto self = weakSelf<base::Object>();
    for (const auto& page : allPageEntityArr) {
        if (!page || page->description.empty()) continue;
        if (folded(page->description).find(needle) == std::u32string::npos) continue;
        showPageEntity.push_back(page);
        const std::size_t place = showPageEntity.size() - 1;
        auto button = ui::Button::create(ui::ButtonType::Custom);
        button->adjustsImageWhenHighlighted = false;
        button->addTarget(self, [this, place] { btnClicked(place); }, ui::ControlEventTouchUpInside);
        // mediaPath refuses names that are empty, absolute or lead out of the book folder; such a
        // result has no picture but still works.
        if (auto path = base::Files::mediaPath(rootPath, page->cacheImageID))
            button->setImage(gfx::Image::fromFile(*path), ui::ControlStateNormal);
        // Places fill row by row: place 3 is column 1, row 1, at (250, 250).
        button->setFrame({kGridOrigin + kGridPitch * static_cast<float>(place % 2),
                          kGridOrigin + kGridPitch * static_cast<float>(place / 2), kResultSide, kResultSide});
        view()->addSubview(button);
        results_.push_back(button);
    }
}

void KXSearchViewController::searchBarCancelButtonClicked(ui::SearchBar* bar) {
    if (bar) bar->resignFirstResponder();
}

void KXSearchViewController::btnClicked(std::size_t place) {
    if (place >= showPageEntity.size() || !showPageEntity[place]) return;
    const std::string pageId = showPageEntity[place]->entityid;
    // Without a link or a turner no page is turned, yet the search still closes.
    auto link = bookController.lock();
    auto turner = link ? link->getFlipController() : nullptr;
    if (turner) turner->gotoPageWithPageID(pageId, true);
    if (onClose) {
        auto close = onClose;   // closing may replace onClose
        close();
    }
}
