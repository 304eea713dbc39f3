#pragma once
// The two jobs of the bookpack tool, callable in-process.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bookpack {

class Packer {
public:
    // Builds the publication folder `out` from the source folder `src`:
    //  - copies book.xml and every other file and folder of `src` (media,
    //    sub-folders), except the pages/ folder and a book.dat;
    //  - writes out/book.dat from pages/<page id>.xml.
    // Page order: the ids of book.xml's "Pages" list first, in that order,
    // then every other page file sorted by id (sub-pages and cover pages
    // need not be in that list). book.xml only orders pages that exist as
    // files; its ids never name a path.
    // Names starting with "." are skipped. A name that is not valid UTF-8 or
    // holds a control character, a symbolic link, a page that is not XML, a
    // missing or broken book.xml, or an `out` that is, holds or lies inside
    // `src` is an error. `out` must be missing, empty or an earlier pack:
    // each pack lists what it writes in `out`/.bookpack-manifest (written
    // before anything else), and the next pack clears only those files, and
    // those folders once empty. Anything else found there is left alone, and
    // is an error when it stands where the pack would write. A non-empty
    // folder without a manifest is refused untouched.
    // On failure gives false with `error` set; notes that do not stop the
    // job (a listed page with no file, a stray file in pages/) go to
    // `warnings`.
    static bool pack(const std::string& src, const std::string& out, std::string& error,
                     std::vector<std::string>& warnings);

    // Writes one line per index entry of the pack file: id, start and end,
    // separated by tabs. False with `error` set when the file cannot be read
    // or is not a page pack.
    static bool list(const std::string& packPath, std::ostream& out, std::string& error);

    // A name that may become a file or page id: not empty, not "." or "..",
    // no "/", valid UTF-8 and no control character.
    static bool isSafeName(std::string_view name);

    static constexpr std::string_view kManifestName = ".bookpack-manifest";
};

} // namespace bookpack
