/*
 * Builds the XML parts of a small EPUB as strings and packs them into a zip archive. The container
 * points to the package, whose manifest and spine name the chapters, and the NCX gives their
 * titles. Arguments are joined into the markup as they stand, so callers pass text that is already
 * valid XML.
 */
#include "tests/readers/EpubFixture.h"

namespace epubtest {

std::string containerXml(const std::string& fullPath) {
    return "<?xml version=\"1.0\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
           "<rootfiles><rootfile full-path=\"" + fullPath +
           "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// The spine's toc attribute is fixed to "ncx", so the manifest passed in needs an item with that
// id for the NCX to be found.
std::string packageXml(const std::string& manifest, const std::string& spine, const std::string& version) {
    return "<?xml version=\"1.0\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"" + version + "\" unique-identifier=\"id\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Test</dc:title></metadata>"
           "<manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>";
}

std::string ncxXml(const std::vector<std::pair<std::string, std::string>>& points) {
    std::string out = "<?xml version=\"1.0\"?>\n"
                      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>";
    // Numbering starts at 1, so the first point gets id "p1" and playOrder "1".
    int order = 1;
    for (const auto& [src, title] : points) {
        out += "<navPoint id=\"p" + std::to_string(order) + "\" playOrder=\"" + std::to_string(order) +
               "\"><navLabel><text>" + title + "</text></navLabel><content src=\"" + src + "\"/></navPoint>";
        ++order;
    }
    return out + "</navMap></ncx>";
}

std::string chapterXhtml(const std::string& title, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title +
           "</title></head><body>" + body + "</body></html>";
}

bool writeEpub(const std::string& path, const std::vector<testsupport::ZipItem>& items) {
    // The EPUB container format requires mimetype to be the first entry, so the caller's items are
    // appended after it.
    std::vector<testsupport::ZipItem> all{{"mimetype", "application/epub+zip", false, true}};
    all.insert(all.end(), items.begin(), items.end());
    return testsupport::writeZip(path, all);
}

} // namespace epubtest
