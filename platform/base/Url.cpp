/*
 * Splits an address into scheme, host, port, path, query and fragment, and joins them back into
 * text. Parsing works by cutting pieces off one shrinking view, and stores host, path, query and
 * fragment with their escapes untouched, so decoding happens later, when the path is asked for.
 * Flags record which separators were present, which lets the joined text keep an empty host, query
 * or fragment.
 */
#include "platform/base/Url.h"

#include <cctype>

namespace base {

namespace {
// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 0x7F may have.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string Url::percentEncode(std::string_view text, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // A '%' is escaped even when keep lists it; otherwise decoding could take a literal "%41"
        // for an escape.
        if (isUnreserved(c) || (c != '%' && keep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            // High four bits first: a space, 0x20, becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Url::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // With the loop's own step this passes the whole escape, so output is never
                // decoded twice: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    }
    auto colon = text.find(':');
    // Refusing an empty scheme here also makes scheme[0] below valid.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (char ch : scheme) {
        auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    Url url;
    for (char ch : scheme) url.scheme_ += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut before the query, since a '?' after '#' belongs to the fragment.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        url.hasFragment_ = true;
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        url.query_ = std::string(rest.substr(q + 1));
        url.hasQuery_ = true;
        rest = rest.substr(0, q);
    }
    if (rest.substr(0, 2) == "//") {
        url.hasAuthority_ = true;
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // User information up to the last '@' is dropped, so toString() does not give it back.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // The brackets stay in the host, and their inner colons are not taken for a port:
            // "[::1]:80" gives "[::1]" and leaves ":80".
            host = authority.substr(0, close + 1);
            authority.remove_prefix(close + 1);
        } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
            host = authority.substr(0, pc);
            authority.remove_prefix(pc);
        } else {
            authority = {};
        }
        if (!authority.empty() && authority.front() == ':') {
            std::string_view digits = authority.substr(1);
            // A colon with no digits leaves the port unset.
            if (!digits.empty()) {
                // Five digits at most keep the sum below within an int.
                if (digits.size() > 5) return std::nullopt;
                int port = 0;
                for (char ch : digits) {
                    if (ch < '0' || ch > '9') return std::nullopt;
                    port = port * 10 + (ch - '0');
                }
                if (port > 65535) return std::nullopt;
                url.port_ = port;
            }
        }
        url.host_ = std::string(host);
    }
    url.path_ = std::string(rest);
    return url;
}

Url Url::fileUrl(std::string_view path) {
    Url url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    std::string p(path);
    if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
    url.path_ = percentEncode(p, "/");
    return url;
}

std::string Url::toString() const {
    std::string out = scheme_ + ":";
    if (hasAuthority_) {
        out += "//" + host_;
        if (port_) out += ":" + std::to_string(*port_);
    }
    out += path_;
    if (hasQuery_) out += "?" + query_;
    if (hasFragment_) out += "#" + fragment_;
    return out;
}

} // namespace base
