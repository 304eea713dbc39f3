#pragma once
// Base of the navigation views: the thumbnails of the current section's
// pages, from which the reader jumps to a page.
//
// The page turner makes one when it opens the book, fills its lists and
// drives it (load, popup, popdown, refresh, and the two layouts on a
// rotation). Every operation does nothing here; the navigation views that
// derive from it override what they show.
#include "platform/ui/View.h"

#include <string>
#include <vector>

class KXPageTurner;

class KXNavView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXNavView() = default;
    explicit KXNavView(const gfx::Rect& frame) : ui::View(frame) {}

public:
    ~KXNavView() override = default;
    static base::Strong<KXNavView> create(const gfx::Rect& frame = {}) { return base::make<KXNavView>(frame); }

    // The snapshot file names of the current section's pages, relative to
    // rootpath, and their titles, in page order.
    std::vector<std::string> snapshots;
    std::vector<std::string> snapTitles;
    // The book folder.
    std::string rootpath;
    // The page turner that owns the view (not owned).
    base::Weak<KXPageTurner> flipView;
    // YES while the view is shown (set by the subclasses only).
    bool isPoped = false;
    // YES for a portrait book.
    bool isVertical = false;
    // Set by the slider turner when the section changed; cleared by the
    // panel that has caught up with it.
    bool isSectionChange = false;
    // Per section of the book, the lists of allPageIdArr for that section.
    std::vector<std::vector<std::vector<std::string>>> allSectionPageId;
    // Per page of the current section, in page order: the page id followed
    // by the ids of its sub-pages.
    std::vector<std::vector<std::string>> allPageIdArr;
    // Per page of the current section: the snapshot files of the page and
    // of its sub-pages (slider turner only).
    std::vector<std::vector<std::string>> snapshotsIndesign;

    // Lay out for a portrait, or a landscape, screen.
    virtual void changeToVertical() {}
    virtual void changeToHorizontal() {}
    // Build the subviews once.
    virtual void load() {}
    // Put the view away at once, without animation.
    virtual void hide() {}
    // Show the view, or put it away, animated (they set isPoped).
    virtual void popup() {}
    virtual void popdown() {}
    // Reload the thumbnails from the lists.
    virtual void refresh() {}
    // Esc puts a shown view away, as its close button does.
    bool performEscape() override {
        if (!isPoped) return false;
        popdown();
        return true;
    }
};
