#include "tools/bookpack/Packer.h"

#include "platform/base/Files.h"
#include "platform/xml/Document.h"
#include "tools/bookpack/PagePack.h"

#include <algorithm>
#include <filesystem>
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

std::optional<std::string> readFile(const fs::path& path) { return base::Files::readText(path.string()); }

bool isInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;   // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// One thing a pack writes, by its path relative to the output folder.
struct Output {
    std::string path;   // "/"-separated safe names
    bool folder = false;
};

// Lists what copying the folder `from` writes, below `prefix`, leaving out
// what `skip` names at the top level. Odd names, links and special files are
// errors, found here before anything is written.
bool planTree(const fs::path& from, const std::string& prefix, const std::set<std::string>& skip,
              std::vector<Output>& plan, std::string& error) {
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
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (fs::is_symlink(status)) {
            error = "refusing symbolic link " + entry.path().string();
            return false;
        } else if (fs::is_directory(status)) {
            plan.push_back({path, true});
            if (!planTree(entry.path(), path, {}, plan, error)) return false;
        } else if (fs::is_regular_file(status)) {
            plan.push_back({path, false});
        } else {
            error = "refusing special file " + entry.path().string();
            return false;
        }
    }
    return true;
}

// What the folder holds at `rel`, looked at without following a symbolic
// link anywhere on the way: a link or anything odd is "other".
enum class Kind { Missing, File, Folder, Other };
Kind kindAt(const fs::path& out, const std::string& rel) {
    fs::path at = out;
    std::error_code ec;
    std::string_view rest = rel;
    for (;;) {
        auto slash = rest.find('/');
        at /= std::string(rest.substr(0, slash));
        auto status = fs::symlink_status(at, ec);
        if (ec || !fs::exists(status)) return Kind::Missing;
        if (slash == std::string_view::npos) {
            if (fs::is_regular_file(status)) return Kind::File;
            if (fs::is_directory(status)) return Kind::Folder;
            return Kind::Other;
        }
        if (!fs::is_directory(status)) return Kind::Other;   // a link or a file on the way
        rest.remove_prefix(slash + 1);
    }
}

bool safeRelativePath(std::string_view rel) {
    if (rel.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        auto slash = rel.find('/', start);
        auto part = rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!Packer::isSafeName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// The manifest: a first line naming it, then one line per thing written,
// "file <path>" or "folder <path>".
constexpr std::string_view kManifestHeader = "bookpack manifest 1";
constexpr std::size_t kMaxManifestBytes = 64u * 1024u * 1024u;

std::string manifestText(const std::vector<Output>& plan) {
    std::string text(kManifestHeader);
    text += '\n';
    for (const auto& o : plan) text += (o.folder ? "folder " : "file ") + o.path + "\n";
    return text;
}

// None when the text is not a manifest; entries that do not name a safe path
// inside the folder are dropped.
std::optional<std::vector<Output>> readManifest(const std::string& text) {
    std::vector<Output> entries;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (first) {
            if (line != kManifestHeader) return std::nullopt;
            first = false;
            continue;
        }
        Output o;
        if (line.starts_with("file ")) line.remove_prefix(5);
        else if (line.starts_with("folder ")) { line.remove_prefix(7); o.folder = true; }
        else continue;
        if (!safeRelativePath(line)) continue;
        o.path = std::string(line);
        entries.push_back(std::move(o));
    }
    if (first) return std::nullopt;
    return entries;
}

// Makes `out` ready for a pack: creates it, or takes an empty folder, or
// clears what an earlier pack listed in its manifest (files of its own kind
// only, folders once empty). Anything else is left as it is; a non-empty
// folder without a manifest is refused.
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
    const std::string manifestName(Packer::kManifestName);
    std::optional<std::vector<Output>> earlier;
    if (kindAt(out, manifestName) == Kind::File)
        if (auto text = base::Files::readText((out / manifestName).string(), kMaxManifestBytes))
            earlier = readManifest(*text);
    if (!earlier) {
        error = out.string() + " is not empty and holds no pack made by bookpack (no " + manifestName +
                "); not touching it: give an empty or new folder";
        return false;
    }
    // Files first, then folders deepest first, each only if still of the kind
    // the pack wrote; a folder that holds something else stays.
    for (const auto& o : *earlier) {
        if (o.folder || kindAt(out, o.path) != Kind::File) continue;
        if (!fs::remove(out / o.path, ec) || ec) { error = "cannot clear " + (out / o.path).string(); return false; }
    }
    for (auto it = earlier->rbegin(); it != earlier->rend(); ++it) {
        if (!it->folder || kindAt(out, it->path) != Kind::Folder) continue;
        if (fs::is_empty(out / it->path, ec) && !ec) fs::remove(out / it->path, ec);
    }
    return true;
}

// Copies the planned files and folders from `from` to `to`; nothing is
// overwritten.
bool copyPlanned(const fs::path& from, const fs::path& to, const std::vector<Output>& plan, std::string& error) {
    std::error_code ec;
    for (const auto& o : plan) {
        fs::path target = to / o.path;
        if (o.folder) {
            if (kindAt(to, o.path) == Kind::Folder) continue;
            fs::create_directory(target, ec);
            if (ec) { error = "cannot create " + target.string() + ": " + ec.message(); return false; }
        } else {
            fs::copy_file(from / o.path, target, fs::copy_options::none, ec);
            if (ec) { error = "cannot copy " + (from / o.path).string() + ": " + ec.message(); return false; }
        }
    }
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

    std::vector<Output> plan;
    if (!planTree(src, {}, {std::string(kPagesFolder), std::string(kPackName)}, plan, error)) return false;
    plan.push_back({std::string(kPackName), false});
    if (!prepareOutput(out, error)) return false;
    // What is left in the way was not written by a pack: it is not replaced.
    for (const auto& o : plan) {
        Kind k = kindAt(out, o.path);
        if (k == Kind::Missing || (o.folder && k == Kind::Folder)) continue;
        error = (out / o.path).string() + " is in the way and was not written by an earlier pack; not touching it";
        return false;
    }
    // The manifest goes first, so that a pack cut short is cleared next time.
    const fs::path manifest = out / std::string(kManifestName);
    if (!base::Files::writeAtomic(manifest.string(), manifestText(plan))) {
        error = "cannot write " + manifest.string();
        return false;
    }
    plan.pop_back();
    if (!copyPlanned(src, out, plan, error)) return false;
    if (!base::Files::writeAtomic((out / kPackName).string(), *packed)) {
        error = "cannot write " + (out / kPackName).string();
        return false;
    }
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
