#pragma once
// The record of a selectable image list: items one below the other, each
// with a normal and a selected picture.
//
// Read from the object's "Data" element: every "ModuleData"/"RenderImages"/
// "Images" element in order gives one item, a dictionary of the texts of its
// children "ID", "ItemWidth", "ItemHeight", "SourceID" and
// "SelectedSourceID" (a missing child reads as empty text). Widths and
// heights are points as written: the page factors do not apply.
#include "book/KXContainerEntity.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class VerSliderSelectEntity : public KXContainerEntity {
public:
    using Item = std::map<std::string, std::string>;

    VerSliderSelectEntity();
    ~VerSliderSelectEntity() override;

    void decodeData(const std::optional<xml::Node>& data) override;

    std::vector<Item> itemArray;

    void setItemArray(const std::vector<Item>& value) { itemArray = value; }
};
