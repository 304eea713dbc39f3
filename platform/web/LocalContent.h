#pragma once
// How the browser engine sees local documents. A file document is never
// opened as a file address: its folder (the root) gets a host name of its own
// under a top-level domain that never resolves, the document an address on
// that host, and the engine's requests for that host are answered here from
// files below the root only. Everything else a local document asks for is
// refused.
#include "platform/base/Files.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct LocalDocument {
    std::string root;      // the folder, canonical
    std::string host;      // the host name standing for the root
    std::string address;   // the document's address on that host
};

class LocalContent {
public:
    // Files larger than this are not served.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
    // The security policy sent with every local file: the document's own
    // host, inline scripts and styles, data and blob addresses; nothing else.
    static const char* contentSecurityPolicy();

    // The document for a file address; `root` is the folder it may read
    // below (empty: the file's own folder). None when the address is not a
    // file address or the file does not lie below the root.
    static std::optional<LocalDocument> document(const std::string& fileUrl, const std::string& root);
    // True when the address names the host of a local root.
    static bool isLocalAddress(std::string_view url);
    // The file a request on the document's host stands for, when it names a
    // regular file inside the root (after resolving "..", "." and symbolic
    // links); none otherwise, also for another host.
    static std::optional<std::string> fileFor(const LocalDocument& doc, const std::string& url);
    // A file that fileFor gave, open for reading (blocking), with its size.
    struct OpenFile {
        int fd = -1;   // the caller's to close
        std::size_t size = 0;
    };
    // Opens a file of the root as fileFor named it, beneath a descriptor of
    // the root, following no symbolic link on any component of the root's
    // path or of the file's: a folder swapped for a link after the check
    // serves nothing. None unless it is a regular file of at most
    // kMaxFileBytes.
    static std::optional<OpenFile> openFile(const LocalDocument& doc, const std::string& file);
    // Opens component by component, as on kernels without openat2, even
    // where it exists (tests take both ways).
    static void setWalkComponents(bool walk);
    // The content type by the file's extension.
    static std::string mimeType(const std::string& path);
};

// Standard base64 (RFC 4648) without line breaks.
std::string base64Encode(const std::uint8_t* data, std::size_t size);
// The same, added to the end of `out`.
void base64Append(std::string& out, const std::uint8_t* data, std::size_t size);
// None when the text holds anything but the alphabet and final padding.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace web
