/*
 * Turns best times into text and back, and seconds into clock text. parseRecords reads the order
 * that formatRecords writes.
 */
#include "components/exercise/PuzzleRecords.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace puzzle {

std::optional<std::string> recordsPath(std::string_view entityID) {
    if (!base::Files::isSafeComponent(entityID)) return std::nullopt;
    return base::Files::appendComponent(base::Files::support(), "puzzle-" + std::string(entityID));
}

BestTimes parseRecords(const std::optional<std::string>& text) {
    if (!text || text->empty() || !base::Files::isValidUtf8(*text)) return kNoBestTimes;
    std::vector<std::string_view> parts;
    std::string_view rest = *text;
    for (;;) {
        const auto cut = rest.find('\n');
        parts.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    // Parts after the third are ignored.
    if (parts.size() < 3) return kNoBestTimes;
    return BestTimes{base::readDouble(parts[0]), base::readDouble(parts[1]), base::readDouble(parts[2])};
}

std::string formatRecords(const BestTimes& times) {
    // The longest double takes 317 characters in "%lf" (sign, 309 digits, point, six decimals), so
    // 330 each also covers the separators and the terminator.
    char text[3 * 330];
    std::snprintf(text, sizeof text, "%lf\n%lf\n%lf", times[0], times[1], times[2]);
    return text;
}

std::string timeText(double seconds) {
    // NaN and minus infinity become 0; plus infinity passes and saturates below.
    const double t = std::isfinite(seconds) || seconds > 0 ? std::max(0.0, seconds) : 0.0;
    const int hours = base::toIntSaturating(t / 3600);
    const int whole = base::toIntSaturating(t);
    // For 3725 seconds: hours 1, 125 / 60 = 2 minutes, 5 seconds, giving "1:02:05".
    const int minutes = (whole % 3600) / 60;
    const int secs = whole % 60;
    char text[48];
    if (hours < 1) std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
    else std::snprintf(text, sizeof text, "%d:%02d:%02d", hours, minutes, secs);
    return text;
}

} // namespace puzzle
