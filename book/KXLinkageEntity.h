#pragma once
// One link from a container to another container that follows it when it
// moves or resizes ("BeLinkage"). Not a KXBaseEntity: it carries no id of
// its own.
#include <string>

class KXLinkageEntity {
public:
    std::string linkID;   // "LinkID": id of the container that follows
    float rate = 0;       // "Rate": factor by which it follows
};
