#include "tools/bookpack/Packer.h"

#include "platform/xml/Document.h"
#include "tools/bookpack/PagePack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace bookpack {

namespace {

constexpr std::string_view kPagesFolder = "pages";
constexpr std::string_view kPackName = "book.dat";
constexpr std::string_view kBookName = "book.xml";

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeFileAtomic(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;   // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Copies the folder `from` into `to`, leaving out what `skip` names at the
// top level.
bool copyTree(const fs::path& from, const fs::path& to, const std::set<std::string>& skip, std::string& error) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) { error = "cannot list " + from.string() + ": " + ec.message(); return false; }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (isHidden(name) || skip.count(name)) continue;
        if (!Packer::isSafeName(name)) { error = "refusing odd name in " + from.string(); return false; }
        auto status = entry.symlink_status(ec);
        if (ec) { error = "cannot read " + entry.path().string(); return false; }
        fs::path target = to / name;
        if (fs::is_symlink(status)) {
            error = "refusing symbolic link " + entry.path().string();
            return false;
        } else if (fs::is_directory(status)) {
            fs::create_directory(target, ec);
            if (ec || !copyTree(entry.path(), target, {}, error)) {
                if (error.empty()) error = "cannot create " + target.string();
                return false;
            }
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) { error = "cannot copy " + entry.path().string() + ": " + ec.message(); return false; }
        } else {
            error = "refusing special file " + entry.path().string();
            return false;
        }
    }
    return true;
}

// Makes `out` an empty folder: creates it, or clears an earlier pack.
bool prepareOutput(const fs::path& out, std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(out, ec))) {
        fs::create_directories(out, ec);
        if (ec) { error = "cannot create " + out.string() + ": " + ec.message(); return false; }
        return true;
    }
    if (fs::is_symlink(fs::symlink_status(out, ec)) || !fs::is_directory(out, ec)) {
        error = out.string() + " is not a folder";
        return false;
    }
    if (fs::is_empty(out, ec)) return true;
    if (!fs::is_regular_file(out / kPackName, ec)) {
        error = out.string() + " is neither empty nor an earlier pack (no book.dat); not touching it";
        return false;
    }
    for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        if (rm) { error = "cannot clear " + it->path().string(); return false; }
    }
    if (ec) { error = "cannot list " + out.string(); return false; }
    return true;
}

} // namespace

bool Packer::isSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string_view::npos) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // Valid UTF-8 and no other control character: what an index id may hold.
    return PagePack::indexXml({IndexEntry{std::string(name), 0, 0}}).has_value();
}

bool Packer::pack(const std::string& srcArg, const std::string& outArg, std::string& error,
                  std::vector<std::string>& warnings) {
    std::error_code ec;
    fs::path src = fs::weakly_canonical(srcArg, ec);
    if (ec || !fs::is_directory(src)) { error = "no source folder " + srcArg; return false; }
    fs::path out = fs::weakly_canonical(outArg, ec);
    if (ec) { error = "bad output folder " + outArg; return false; }
    if (isInside(out, src) || isInside(src, out)) {
        error = "the output folder must lie outside the source folder and not hold it";
        return false;
    }

    // book.xml: required, and it must be XML.
    auto bookText = readFile(src / kBookName);
    if (!bookText) { error = "no " + std::string(kBookName) + " in " + src.string(); return false; }
    auto book = xml::Document::parse(*bookText);
    if (!book) { error = std::string(kBookName) + " is not well-formed UTF-8 XML"; return false; }

    // The page files, by id. Only these are ever opened.
    std::map<std::string, fs::path> files;
    fs::path pagesDir = src / kPagesFolder;
    if (fs::is_directory(pagesDir, ec)) {
        for (fs::directory_iterator it(pagesDir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (isHidden(name)) continue;
            if (!isSafeName(name)) { error = "refusing odd name in " + pagesDir.string(); return false; }
            auto status = it->symlink_status();
            if (fs::is_symlink(status)) { error = "refusing symbolic link " + it->path().string(); return false; }
            if (!fs::is_regular_file(status) || it->path().extension() != ".xml" || name.size() <= 4) {
                warnings.push_back("skipped " + it->path().string() + " (not a page file <id>.xml)");
                continue;
            }
            files.emplace(name.substr(0, name.size() - 4), it->path());
        }
        if (ec) { error = "cannot list " + pagesDir.string(); return false; }
    }

    // Order: book.xml's page list, then the rest by id.
    std::vector<std::string> order;
    std::set<std::string> placed;
    if (auto pages = book->root().firstChild("Pages")) {
        for (auto page = pages->firstChild("Page"); page; page = page->nextSibling("Page")) {
            auto idNode = page->firstChild("ID");
            std::string id = idNode ? idNode->text() : std::string();
            if (placed.count(id)) continue;
            if (!files.count(id)) {
                warnings.push_back("book.xml lists page \"" + id + "\" but there is no pages/" + id + ".xml");
                continue;
            }
            order.push_back(id);
            placed.insert(id);
        }
    }
    for (const auto& [id, path] : files)
        if (!placed.count(id)) order.push_back(id);

    std::vector<PageSource> pages;
    for (const auto& id : order) {
        auto text = readFile(files[id]);
        if (!text) { error = "cannot read " + files[id].string(); return false; }
        if (!xml::Document::parse(*text)) { error = "page " + id + " is not well-formed UTF-8 XML"; return false; }
        pages.push_back({id, std::move(*text)});
    }
    auto packed = PagePack::build(pages);
    if (!packed) { error = "the pages do not fit in one pack"; return false; }

    if (!prepareOutput(out, error)) return false;
    if (!copyTree(src, out, {std::string(kPagesFolder), std::string(kPackName)}, error)) return false;
    if (!writeFileAtomic(out / kPackName, *packed)) { error = "cannot write " + (out / kPackName).string(); return false; }
    return true;
}

bool Packer::list(const std::string& packPath, std::ostream& out, std::string& error) {
    auto bytes = readFile(packPath);
    if (!bytes) { error = "cannot read " + packPath; return false; }
    auto index = PagePack::readIndex(*bytes);
    if (!index) { error = packPath + " is not a page pack"; return false; }
    for (const auto& e : index->entries) out << e.id << '\t' << e.start << '\t' << e.end << '\n';
    return true;
}

} // namespace bookpack
