#pragma once
// Files and folders: the roots the framework reads and writes, whole-file
// reads, atomic writes, path text helpers and the safe resolution of file
// names that come from publications.
//
// Roots:
//   resources  (read-only)  Files::setResourcesRoot / "--resources DIR", else
//                           $BOOKLOOM_RESOURCES, else <exe>/../share/bookloom/resources
//   config                  $XDG_CONFIG_HOME/bookloom        (defaults.json)
//   documents               $XDG_DATA_HOME/bookloom/documents
//   support, album, print   $XDG_DATA_HOME/bookloom/<name>   ("--album DIR" moves the album)
// $BOOKLOOM_HOME=DIR moves every writable root to DIR/<name>. Writable roots
// are created with mode 0700 on first use. The user's own ~/Documents is
// never used.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;

class Files {
public:
    // ---- roots ----
    static std::string resources();
    static std::string config();
    static std::string documents();
    static std::string support();
    static std::string album();
    static std::string print();
    static void setResourcesRoot(const std::string& dir);
    static void setAlbumRoot(const std::string& dir);
    // Takes "--resources DIR" and "--album DIR" from a command line.
    static void configureFromArguments(int argc, const char* const* argv);
    // True when the path lies inside one of the writable roots (not the
    // root itself), after resolving "..", "." and symbolic links.
    static bool isInsideWritableRoot(const std::string& path);

    // ---- files ----
    static bool exists(const std::string& path);          // file or folder
    static bool isDirectory(const std::string& path);
    static constexpr std::size_t kDefaultMaxRead = 512u * 1024u * 1024u;
    // The whole file, or none when missing, unreadable, not a regular file
    // (a folder, a FIFO, a device: never waited on) or larger than maxBytes,
    // with errno set to why: the error of the open or the read, EISDIR for
    // a folder, EINVAL for anything else that is not a regular file, EFBIG
    // for a file too large.
    static std::optional<Bytes> readBytes(const std::string& path,
                                          std::size_t maxBytes = kDefaultMaxRead);
    // 0 when path is a regular file this process may open for reading, else
    // why not, as readBytes sets errno (ENOENT, EACCES, EISDIR, EINVAL...).
    // Nothing is read.
    static int whyUnreadable(const std::string& path);
    // The whole file as text (bytes as they are; see isValidUtf8).
    static std::optional<std::string> readText(const std::string& path,
                                               std::size_t maxBytes = kDefaultMaxRead);
    static bool isValidUtf8(std::string_view text);
    // Who a written file is for. Shared: readers and tools, other users
    // included (page packs, manifests, screenshots, pictures): the file gets
    // the mode any program's new file gets, 0666 less the umask (or what the
    // folder's default ACL gives). Private: the user's own (settings,
    // bookmarks and reading state, anything holding a secret): 0600 whatever
    // the umask.
    enum class Access { Shared, Private };
    // Temporary file in the same folder, fsync, rename over the target,
    // fsync of the folder. False (and nothing changed) on any failure, with
    // errno set to the error of the step that failed.
    // The temporary is made anew (never through a link, never a file that
    // was there), with the mode `access` gives a new file; the file it
    // replaces passes nothing on, so a target written earlier with another
    // mode has the mode of its kind again after the write.
    // Temporaries of earlier writes to the same target that were cut short
    // (see removeStaleTemporaries) are removed first: the folder is read for
    // them at the first write into it in this process, later writes check
    // only the ones of their target found then, so that writing many files
    // into one folder costs no more per file as the folder fills.
    static bool writeAtomic(const std::string& path, const void* data, std::size_t size,
                            Access access = Access::Shared);
    static bool writeAtomic(const std::string& path, std::string_view bytes, Access access = Access::Shared);
    static bool writeAtomic(const std::string& path, const Bytes& bytes, Access access = Access::Shared);
    // Removes the temporaries writeAtomic(path) leaves when its process dies
    // mid-write: files beside path named "." + last component + ".tmp-" and
    // six letters or digits, owned by this user, at least
    // kStaleTemporarySeconds old and not locked by a live writer. Nothing
    // else is touched. Reads the folder every time. The count removed.
    static std::size_t removeStaleTemporaries(const std::string& path);
    static constexpr long kStaleTemporarySeconds = 10;
    // Removes the file at path when it is a leftover of a process that died
    // mid-way, by the rule above: a regular file of this user, at least
    // kStaleTemporarySeconds old and not locked by a live process. Answers
    // whether it went. For temporaries of other shapes that their makers
    // keep locked while they live.
    static bool removeLeftover(const std::string& path);
    static constexpr std::size_t kTemporarySuffixLength = 6;
    // The last component of the file a writeAtomic temporary named `name`
    // is written for ("." + that name + ".tmp-" + six letters or digits);
    // none for a name of any other shape. Lets the owner of files whose
    // names vary sweep their cut-short temporaries with removeLeftover.
    static std::optional<std::string> temporaryTargetName(std::string_view name);
    static bool createDirectories(const std::string& path);
    // Entry names (not paths) of a folder, sorted; empty when not a folder.
    static std::vector<std::string> list(const std::string& dir);
    // Removes a file or an empty folder.
    static bool remove(const std::string& path);
    // Removes a folder and everything in it, only inside a writable root.
    static bool removeTree(const std::string& path);

    // ---- path text ----
    // Exactly a + "/" + b.
    static std::string join(std::string_view a, std::string_view b);
    // Exactly one "/" between a and b (either may be empty).
    static std::string appendComponent(std::string_view a, std::string_view b);
    static std::string lastComponent(std::string_view path);
    // Text after the last "." of the last component; "" when there is none.
    static std::string extension(std::string_view path);
    static std::string deletingLastComponent(std::string_view path);
    static std::string deletingExtension(std::string_view path);

    // ---- names from publications ----
    // None for an empty or absolute name, a ".." component or a NUL, and
    // for a name that a symbolic link (the file itself or a folder on the
    // way) carries out of root; otherwise appendComponent(root, name).
    // Sub-folders, and links that stay inside root, stay valid. Within a
    // FolderListing::Scope, a name of one component is answered from one
    // listing of root (see FolderListing.h).
    static std::optional<std::string> mediaPath(std::string_view root, std::string_view name);
    // What the check of mediaPath learnt of the file on the way: it looks at
    // each component of the name, so a caller about to open the file can
    // skip a second look when the name is known to be missing.
    enum class Presence { Unknown, Missing, Present };
    // mediaPath, telling also whether the file was seen (Present: it exists,
    // of whatever type; Missing: a component of the name does not exist;
    // Unknown: not learnt, e.g. a link on the way or a refused name).
    static std::optional<std::string> mediaPath(std::string_view root, std::string_view name, Presence& presence);
    // True when path, with its symbolic links resolved, is root or lies
    // inside it (root's own links resolved too).
    static bool resolvesInside(const std::string& root, const std::string& path);
    // One file-name component: not empty, no "/", not "." or "..", no NUL.
    static bool isSafeComponent(std::string_view name);
    // resources/[bundle/]name.type when it exists (type "" means no extension).
    static std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                                      std::string_view bundle = {});

    // Test seam: called by writeAtomic after the temporary file is written
    // and synced, before the rename; answering false stops the write there
    // (as a crash would), the target untouched, with the errno the hook set
    // (EIO when none). Cleared by resetForTests.
    static void setBeforeRenameHookForTests(std::function<bool(const std::string& path)> hook);
    // How many times a folder was read for leftover temporaries since the
    // last resetForTests (which also forgets which folders were read).
    static std::size_t folderReadsForTests();

    static void resetForTests();

private:
    // "." + last component of path + ".tmp-": the start of writeAtomic's
    // temporary names.
    static std::string temporaryPrefix(std::string_view path);
};

} // namespace base
