#pragma once
// The best times of a puzzle object, kept in a small text file per object
// id in the application's support folder (the resource folder is read-only
// here, so times written there would never last): the 2 × 3, 3 × 4 and
// 4 × 6 best times in seconds, each written "%lf" (C locale) and separated
// by line feeds, -1 for a grid without one. The time texts the puzzle
// screen shows.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace puzzle {

using BestTimes = std::array<double, 3>;

// No best time for any grid.
constexpr BestTimes kNoBestTimes{-1.0, -1.0, -1.0};
// A records file longer than this is not one this screen wrote; it reads
// as missing.
constexpr std::size_t kMaxRecordsBytes = 4096;

// "puzzle-" + id in the support folder, only when the id is one safe file
// name component; otherwise the object keeps no file.
std::optional<std::string> recordsPath(std::string_view entityID);

// The three best times of a records text: when there is text, split at
// line feeds, and with at least three parts their leading numbers (a part
// without one reads 0). Anything else, or text that is not UTF-8, gives no
// best times.
BestTimes parseRecords(const std::optional<std::string>& text);
// "%lf\n%lf\n%lf", no line feed at the end.
std::string formatRecords(const BestTimes& times);

// "mm:ss" below one hour, else "h:mm:ss", of the whole seconds (a negative
// or undefined time counts as 0).
std::string timeText(double seconds);

} // namespace puzzle
