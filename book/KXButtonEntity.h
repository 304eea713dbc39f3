#pragma once
// A control-panel button as the authoring tool placed it on the book page
// ("Button" of book.xml). Position and size are in book units; the panels
// multiply them by the scale factors.
#include "book/KXBaseEntity.h"

#include <string>

class KXButtonEntity : public KXBaseEntity {
public:
    KXButtonEntity();
    ~KXButtonEntity() override;

    std::string btnImg;            // "Source": file name of the normal image
    std::string btnHighlightImg;   // "SelectedSource": file name of the highlighted image
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool isVisible = true;
    // The button shows the author's own images (btnImg, btnHighlightImg of
    // the publication folder) instead of the panel's built-in ones.
    bool isUserDef = false;
};
