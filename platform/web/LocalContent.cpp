#include "platform/web/LocalContent.h"

#include "platform/base/Url.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace web {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHostSuffix = ".bookloom.invalid";

std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path out = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return out;
}

bool isBelow(const fs::path& file, const fs::path& root) {
    auto fileText = file.native();
    auto rootText = root.native();
    if (rootText.empty()) return false;
    if (rootText.back() != '/') rootText += '/';
    return fileText.size() > rootText.size() && fileText.compare(0, rootText.size(), rootText) == 0;
}

std::string hostForRoot(const std::string& root) {
    // A stable name per folder keeps the stored data of one publication away
    // from another's.
    std::uint64_t hash = 1469598103934665603ull;   // FNV-1a
    for (unsigned char c : root) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "r%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + std::string(kHostSuffix);
}

} // namespace

const char* LocalContent::contentSecurityPolicy() {
    return "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "
           "connect-src 'self'; form-action 'self'; base-uri 'self'";
}

std::optional<LocalDocument> LocalContent::document(const std::string& fileUrl, const std::string& root) {
    auto url = base::Url::parse(fileUrl);
    if (!url || !url->isFileUrl()) return std::nullopt;
    std::string path = url->path();
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    auto file = resolved(path);
    if (!file) return std::nullopt;
    auto folder = resolved(root.empty() ? fs::path(path).parent_path() : fs::path(root));
    if (!folder || !isBelow(*file, *folder)) return std::nullopt;
    LocalDocument doc;
    doc.root = folder->native();
    doc.host = hostForRoot(doc.root);
    std::string relative = file->native().substr(doc.root.size() + (doc.root.back() == '/' ? 0 : 1));
    doc.address = "http://" + doc.host + "/" + base::Url::percentEncode(relative, "/");
    if (!url->query().empty()) doc.address += "?" + url->query();
    if (!url->fragment().empty()) doc.address += "#" + url->fragment();
    return doc;
}

bool LocalContent::isLocalAddress(std::string_view text) {
    auto url = base::Url::parse(text);
    if (!url) return false;
    const std::string& host = url->host();
    return host.size() > kHostSuffix.size() &&
           host.compare(host.size() - kHostSuffix.size(), kHostSuffix.size(), kHostSuffix) == 0;
}

std::optional<std::string> LocalContent::fileFor(const LocalDocument& doc, const std::string& text) {
    auto url = base::Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    std::string host = url->host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host != doc.host || url->port()) return std::nullopt;
    std::string path = url->path();
    if (path.find('\0') != std::string::npos) return std::nullopt;
    auto file = resolved(fs::path(doc.root) / fs::path(path).relative_path());
    if (!file || !isBelow(*file, doc.root)) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(*file, error)) return std::nullopt;
    return file->native();
}

std::string LocalContent::mimeType(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".xhtml", "application/xhtml+xml; charset=utf-8"}, {".xml", "application/xml"},
        {".css", "text/css; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".svg", "image/svg+xml"}, {".webp", "image/webp"},
        {".ico", "image/x-icon"}, {".mp3", "audio/mpeg"}, {".ogg", "audio/ogg"}, {".wav", "audio/wav"},
        {".mp4", "video/mp4"}, {".webm", "video/webm"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"}, {".otf", "font/otf"},
    };
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [ext, type] : types)
        if (extension == ext) return type;
    return "application/octet-stream";
}

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    base64Append(out, data, size);
    return out;
}

void base64Append(std::string& out, const std::uint8_t* data, std::size_t size) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    char* to = out.data() + start;
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        *to++ = alphabet[v >> 18];
        *to++ = alphabet[(v >> 12) & 63];
        *to++ = alphabet[(v >> 6) & 63];
        *to++ = alphabet[v & 63];
    }
    if (i < size) {
        unsigned v = unsigned(data[i]) << 16 | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0u);
        *to++ = alphabet[v >> 18];
        *to++ = alphabet[(v >> 12) & 63];
        *to++ = i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
        *to++ = '=';
    }
}

std::optional<std::string> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::size_t end = text.size();
    int padding = 0;
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    if ((end + padding) % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(end / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        int v = value(text[i]);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    return out;
}

} // namespace web
