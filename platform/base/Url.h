#pragma once
// A parsed address: scheme, host, port, path and query (and fragment).
// path() is percent-decoded; rawPath() keeps the escapes.
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Url {
public:
    // None when the text has no valid scheme ("letters:...") or holds a NUL,
    // a blank or a control character.
    static std::optional<Url> parse(std::string_view text);
    // "file://" + the percent-encoded absolute path.
    static Url fileUrl(std::string_view path);

    // Encodes every byte except unreserved characters (A-Z a-z 0-9 - . _ ~)
    // and those listed in keep (e.g. "/" for paths).
    static std::string percentEncode(std::string_view text, std::string_view keep = {});
    // Decodes %XX escapes; an invalid escape is kept as it is.
    static std::string percentDecode(std::string_view text);

    const std::string& scheme() const { return scheme_; }   // lower case
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    std::string path() const { return percentDecode(path_); }
    const std::string& rawPath() const { return path_; }
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }
    bool isFileUrl() const { return scheme_ == "file"; }
    std::string toString() const;

private:
    std::string scheme_, host_, path_, query_, fragment_;
    std::optional<int> port_;
    bool hasAuthority_ = false, hasQuery_ = false, hasFragment_ = false;
};

} // namespace base
