#pragma once
// One page thumbnail of book.xml ("Snapshot").
#include "book/KXBaseEntity.h"

#include <string>

class SnapshotEntity : public KXBaseEntity {
public:
    SnapshotEntity();
    ~SnapshotEntity() override;

    std::string fileid;      // "SnapshotId": media id of the thumbnail image
    std::string pageid;      // "PageId": the page it shows
    std::string pageTitle;   // "PageTitle": caption; may stay empty
};
