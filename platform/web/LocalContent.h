#pragma once
// How the browser engine sees local documents. A file document is never
// opened as a file address: its folder (the root) gets an origin of its own
// on the loopback server of local documents (see LocalServer), the document
// an address there, and that server answers from files below the root only.
// Everything else a local document asks for is refused.
#include "platform/base/Files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct LocalDocument {
    std::string root;      // the folder, canonical
    std::string path;      // the document's path below it as in an address, with its query and fragment
    // Once placed on the server (see LocalServer::place): the host name
    // standing for the root, the server's port and the document's address.
    std::string host;
    int port = 0;
    std::string address;
    void placeAt(std::string hostName, int portNumber);
};

class LocalContent {
public:
    // The security policy sent with every local file: the document's own
    // origin, inline scripts and styles, data and blob addresses; nothing else.
    static const char* contentSecurityPolicy();

    // The document for a file address; `root` is the folder it may read
    // below (empty: the file's own folder). None when the address is not a
    // file address or the file does not lie below the root.
    static std::optional<LocalDocument> document(const std::string& fileUrl, const std::string& root);
    // True when the address names a host under "localhost", as the origins
    // of local documents are.
    static bool isLocalAddress(std::string_view url);
    // The file a request on the document's origin stands for, when it names
    // a regular file inside the root (after resolving "..", "." and symbolic
    // links); none otherwise, also for another host or port.
    static std::optional<std::string> fileFor(const LocalDocument& doc, const std::string& url);
    // The same for a path (percent-decoded) below the root.
    static std::optional<std::string> fileAt(const std::string& root, const std::string& path);
    // A file that fileFor gave, open for reading (blocking), with its size.
    struct OpenFile {
        int fd = -1;   // the caller's to close
        std::uint64_t size = 0;
    };
    // Opens a file of the root as fileFor named it, beneath a descriptor of
    // the root, following no symbolic link on any component of the root's
    // path or of the file's: a folder swapped for a link after the check
    // serves nothing. None unless it is a regular file.
    static std::optional<OpenFile> openFile(const std::string& root, const std::string& file);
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
