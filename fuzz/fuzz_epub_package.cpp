// Fuzzes the EPUB package reader: the input is three documents separated by
// NUL bytes (the container, the package "OEBPS/content.opf" and the
// navigation document "OEBPS/toc.ncx"), read from a scratch book folder.
#include "fuzz/FuzzSupport.h"

#include "platform/base/Files.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzsupport::check;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        // The first two parts end at a NUL and the third takes whatever remains, further NULs
        // included: "a\0b\0c\0d" gives "a", "b" and "c\0d".
        const std::size_t cut = i < 2 ? input.find('\0') : std::string_view::npos;
        parts[i] = input.substr(0, cut);
        // Without a separator the rest becomes empty, since npos + 1 wraps to 0 and substr would
        // hand the same text to the next part.
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    // Made once per process, before the writes below, because writeScratch creates no subfolders.
    static const bool folders = base::Files::createDirectories(fuzzsupport::scratchFolder() + "/book/META-INF") &&
                                base::Files::createDirectories(fuzzsupport::scratchFolder() + "/book/OEBPS");
    check(folders, "the scratch book folder exists");
    // All three files are written even when a part is empty, so no document of the previous input
    // survives.
    fuzzsupport::writeScratch("book/META-INF/container.xml", parts[0]);
    fuzzsupport::writeScratch("book/OEBPS/content.opf", parts[1]);
    fuzzsupport::writeScratch("book/OEBPS/toc.ncx", parts[2]);
    const std::string folder = fuzzsupport::scratchFolder() + "/book";
    const auto spine = EPub::spineFromFolder(folder);
    int index = 0;
    for (const auto& chapter : spine) {
        check(chapter->chapterIndex() == index++, "chapters are numbered in spine order");
        const std::string& path = chapter->spinePath();
        // rfind from position 0 is a prefix test; the added slash keeps a sibling such as "book2"
        // from matching.
        check(path.empty() || path.rfind(folder + "/", 0) == 0, "a chapter's file lies inside the book folder");
    }
    return 0;
}
