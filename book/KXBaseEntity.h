#pragma once
// Root of every record of the publication model: book, section, button,
// snapshot, page, container (and every component record) and behaviour.
//
// Records are plain data: every field is a public member under its own name
// (its getter and setter). Texts are UTF-8; the empty text stands for "no
// value", which is how a record starts.
#include <string>

class KXBaseEntity {
public:
    KXBaseEntity();
    KXBaseEntity(const KXBaseEntity&) = default;
    KXBaseEntity& operator=(const KXBaseEntity&) = default;
    virtual ~KXBaseEntity();

    // The record's id: the page id of a page record and the object id of a
    // container record; every other record leaves it empty.
    std::string entityid;
};
