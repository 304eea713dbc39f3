#pragma once
// One entry of the page-pack index: a page id and its byte range, counted
// from the start of the data area, end exclusive.
#include <string>

class KXXMLItem {
public:
    int start = 0;        // "startnumber"
    int end = 0;          // "endnumber"
    std::string itemid;   // "id"
};
