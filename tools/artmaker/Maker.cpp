/*
 * Turns the picture catalogue and two synthesised sounds into files under one output folder.
 * make() first compares the caller's list with outputFiles(), then creates the folders, then
 * writes the pictures at both scales and last the sounds. It stops at the first failure and leaves
 * the files already written in place. The names in outputFiles() and the writes in make() are kept
 * in step by hand, so a new kind of file has to be added to both.
 */
#include "tools/artmaker/Maker.h"

#include "platform/base/Files.h"
#include "tools/artmaker/Artwork.h"
#include "tools/artmaker/PageTurnSound.h"
#include "tools/artmaker/PuzzleFinishSound.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace artmaker {

namespace {

std::string soundFile() {
    return base::Files::join(PageTurnSound::kBundle, PageTurnSound::kFileName);
}

// Writes the file atomically, readable by everyone like any installed
// resource, whatever the umask.
bool writeResource(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!base::Files::writeAtomic(path, bytes)) return false;
    namespace fs = std::filesystem;
    // The error_code form reports a failure through the return value instead of throwing. The bits
    // replace the file's mode with 0644; if that fails, the file stays on disk although the result
    // is false.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read, ec);
    return !ec;
}

// "a, b, c"
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

std::vector<std::string> Maker::outputFiles() {
    std::vector<std::string> out;
    for (const auto& picture : Artwork::pictures())
        for (int scale : {1, 2}) out.push_back(Artwork::fileName(picture, scale));
    out.push_back(soundFile());
    out.push_back(PuzzleFinishSound::kFileName);
    return out;
}

bool Maker::make(const std::string& outDir, const std::vector<std::string>& expected, std::string& error) {
    if (!expected.empty()) {
        const auto made = outputFiles();
        // Sets give set_difference the sorted ranges it needs and drop repeats, so a name listed
        // twice still passes. With a and b made but b and c expected, unmade is c and unlisted is
        // a.
        const std::set<std::string> mine(made.begin(), made.end());
        const std::set<std::string> theirs(expected.begin(), expected.end());
        std::vector<std::string> unmade, unlisted;
        std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(unmade));
        std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(unlisted));
        if (!unmade.empty() || !unlisted.empty()) {
            error = "the list of files does not match the pictures drawn";
            if (!unmade.empty()) error += "; listed but never drawn: " + joined(unmade);
            if (!unlisted.empty()) error += "; drawn but not listed: " + joined(unlisted);
            return false;
        }
    }

    // The bundle is a folder inside outDir, so it has to exist before the page-turn sound is
    // written into it.
    if (!base::Files::createDirectories(outDir) ||
        !base::Files::createDirectories(base::Files::join(outDir, PageTurnSound::kBundle))) {
        error = "cannot create " + outDir;
        return false;
    }
    for (const auto& picture : Artwork::pictures()) {
        for (int scale : {1, 2}) {
            const std::string name = Artwork::fileName(picture, scale);
            auto image = Artwork::draw(picture, scale);
            // A null image and a failed encoding both end as empty bytes, so one check covers
            // them.
            auto png = image ? image->encodePng() : std::vector<std::uint8_t>{};
            if (png.empty()) {
                error = "cannot draw " + name;
                return false;
            }
            if (!writeResource(base::Files::join(outDir, name), png)) {
                error = "cannot write " + name + " in " + outDir;
                return false;
            }
        }
    }

    std::string soundError;
    auto sound = PageTurnSound::encode(PageTurnSound::samples(), soundError);
    if (sound.empty()) {
        error = "cannot encode the page-turn sound: " + soundError;
        return false;
    }
    if (!writeResource(base::Files::join(outDir, soundFile()), sound)) {
        error = "cannot write " + soundFile() + " in " + outDir;
        return false;
    }
    // PageTurnSound's encoder serves this sound too; only the samples and the destination differ,
    // as this file goes straight into outDir.
    auto finish = PageTurnSound::encode(PuzzleFinishSound::samples(), soundError);
    if (finish.empty()) {
        error = "cannot encode the puzzle's finish sound: " + soundError;
        return false;
    }
    if (!writeResource(base::Files::join(outDir, PuzzleFinishSound::kFileName), finish)) {
        error = std::string("cannot write ") + PuzzleFinishSound::kFileName + " in " + outDir;
        return false;
    }
    return true;
}

} // namespace artmaker
