#pragma once
// EPUB books written at test time: a container, a package in OEBPS/, its
// chapters and an NCX navigation document, each replaceable per test.
#include "tests/support/ZipMaker.h"

#include <string>
#include <vector>

namespace epubtest {

std::string containerXml(const std::string& fullPath = "OEBPS/content.opf");
// A package document with the given <manifest> and <spine> inner texts, of
// the given version.
std::string packageXml(const std::string& manifest, const std::string& spine, const std::string& version = "2.0");
// An NCX document with one navPoint per (src, title).
std::string ncxXml(const std::vector<std::pair<std::string, std::string>>& points);
std::string chapterXhtml(const std::string& title, const std::string& body);

// The archive with the usual mimetype entry first, then items.
bool writeEpub(const std::string& path, const std::vector<testsupport::ZipItem>& items);

} // namespace epubtest
