/*
 * Fills a frame sequence's record from XML: decode takes the drag flag from the container element,
 * decodeData the duration, frame names and loop flag from the data element.
 */
#include "components/media/GifEntity.h"

#include "platform/base/TextReaders.h"

GifEntity::GifEntity() = default;
GifEntity::~GifEntity() = default;

void GifEntity::decode(const xml::Node& container) {
    auto flag = container.firstChild("IsStroyTelling");
    isGifStroyTelling = base::flagText(flag ? std::optional<std::string>(flag->text()) : std::nullopt);
}

void GifEntity::decodeData(const std::optional<xml::Node>& data) {
    const xml::ChildTable fields(data);
    duration = base::readDouble(fields.text("GifDuration").value_or(std::string()));
    images.clear();
    if (auto frames = fields.first("GifFrames")) {
        for (auto frame = frames->firstChild("GifFrame"); frame; frame = frame->nextSibling("GifFrame")) {
            auto id = frame->firstChild("LocalSourceID");
            // A frame without an id still takes a place in the list, because the number of frames
            // divides the duration into steps.
            images.push_back(id ? id->text() : std::string());
        }
    }
    // Without the element the sequence plays once; with it, it loops unless
    // the text reads YES.
    const auto once = fields.text("IsPlayOnetime");
    isLoop = once ? !base::platformBool(*once) : false;
    isLoopPlay = isLoop;
}
