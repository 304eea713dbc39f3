#pragma once
// The component of a scrolling image column: a vertical scroll view the size
// of the object, filled by `play` with one image view per picture of the
// record, each ItemWidth × ItemHeight points, stacked from the top. The
// content is the object's width by ItemHeight times the number of pictures.
//
// The component sets its record's start-media flag, so the page start fills
// the column. Each further `play` (a group play, a behaviour) adds another
// set of views over the first; the column looks the same.
//
// Pictures are files of the publication folder itself (not the object's
// media folder); a name that would leave the folder, or a missing or
// unreadable file, leaves its image view empty in its slot. A tap on the
// column runs the object's ordinary tap behaviours.
#include "page/Component.h"

#include <memory>
#include <string>

class ScrollImageEntity;
namespace ui { class ScrollView; }

class ScrollImageComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ScrollImageComponent();

public:
    ~ScrollImageComponent() override;

    // Builds the empty column (any other record than a ScrollImageEntity
    // leaves it without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    // Adds one image view per picture and sets the content size.
    void play() override;

    // ---- fields ----
    // The column; also the root view.
    base::Strong<ui::ScrollView> scrollView() const { return _scrollView.lock(); }
    std::shared_ptr<ScrollImageEntity> scrollEntity;   // owned
    std::string rootPath;                              // the publication folder

    void setScrollEntity(const std::shared_ptr<ScrollImageEntity>& value) { scrollEntity = value; }
    void setRootPath(const std::string& value) { rootPath = value; }

protected:
    void teardown() override;

private:
    base::Weak<ui::ScrollView> _scrollView;
};
