#pragma once
// The JSON form of a publication as the readers see it: the book record of
// book.xml, the page-pack index and the header of every page in the pack.
// Field names are the records' own.
#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace bookdump {

nlohmann::ordered_json bookJson(const KXBookEntity& book);
nlohmann::ordered_json pageHeaderJson(const KXPageEntity& page);

// {"book": ..., "index": [...], "pages": [...]} of the folder, or none when
// its book.xml cannot be read. Pages are read the way the book controller
// lays them out, with the portrait-and-landscape flag of the book and the
// scale factors at 1.0, so sizes are in book units. Why the page pack cannot
// be read ("book.dat is missing"), when it cannot, goes to `packProblem`;
// the index and pages are then what could be read.
std::optional<nlohmann::ordered_json> dumpPublication(const std::string& folder, std::string* packProblem = nullptr);

} // namespace bookdump
