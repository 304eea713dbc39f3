#pragma once
// The record of a bookshelf object. It is decoded like every other record,
// but no component is made for it: a bookshelf on a page shows nothing and
// does nothing.
#include "book/KXContainerEntity.h"

#include <optional>
#include <string>

class GridViewEntity : public KXContainerEntity {
public:
    GridViewEntity();
    ~GridViewEntity() override;

    // "BookWidth", "BookHeight" and "ShelfID" under "Data"/"ModuleData",
    // each only when present. The book sizes stay in book units.
    void decodeData(const std::optional<xml::Node>& data) override;

    float cellHeight = 0;   // "BookHeight": one book's height, not scaled
    float cellWidth = 0;    // "BookWidth": one book's width, not scaled
    int shelfID = 0;        // "ShelfID"
    int shelfType = 1;      // nothing in the XML changes it
    std::string serverAdd;  // nothing sets it

    void setCellHeight(float value) { cellHeight = value; }
    void setCellWidth(float value) { cellWidth = value; }
    void setShelfID(int value) { shelfID = value; }
    void setShelfType(int value) { shelfType = value; }
    void setServerAdd(const std::string& value) { serverAdd = value; }
};
