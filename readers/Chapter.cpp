#include "readers/Chapter.h"

#include "platform/base/Files.h"
#include "platform/xml/HtmlText.h"

using base::Files;

Chapter::Chapter(std::string path, std::optional<std::string> title, int chapterIndex)
    : spinePath_(std::move(path)), title_(std::move(title)), chapterIndex_(chapterIndex) {
    if (spinePath_.empty() || Files::isDirectory(spinePath_)) return;
    auto bytes = Files::readText(spinePath_);
    if (bytes && Files::isValidUtf8(*bytes)) text_ = xml::htmlToText(*bytes);
}
