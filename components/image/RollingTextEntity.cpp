/*
 * Fills the record of a text block from its XML and, for a static text, exchanges its size with
 * the user defaults. decodeData reads settings over the fields' defaults, settles the static size
 * once the authored one is known, and finally hands the text to readRuns. The shared size moves in
 * two steps, a keep in the store and a save, joined by one flag for the whole program, so a save
 * covers a size kept through another record.
 */
#include "components/image/RollingTextEntity.h"

#include "platform/base/TextReaders.h"
#include "platform/base/UserDefaults.h"
#include "platform/xml/Document.h"

#include <cmath>

namespace {

// None stands for a missing element, which lets decodeData leave the field at its default.
std::optional<std::string> rollingChildText(const xml::Node& node, std::string_view name) {
    auto child = node.firstChild(name);
    if (!child) return std::nullopt;
    return child->text();
}

// The Core Text alignment of a paragraph's "textAlign"; none for a missing
// or unknown value (the run keeps its left default).
std::optional<std::uint8_t> paragraphAlignment(const std::optional<std::string>& value) {
    // The match is exact: "Center" or "center " counts as unknown.
    if (!value) return std::nullopt;
    if (*value == "justify") return KXCoreTextNode::kAlignJustified;
    if (*value == "right") return KXCoreTextNode::kAlignRight;
    if (*value == "center") return KXCoreTextNode::kAlignCenter;
    if (*value == "left") return KXCoreTextNode::kAlignLeft;
    return std::nullopt;
}

} // namespace

RollingTextEntity::RollingTextEntity() = default;
RollingTextEntity::~RollingTextEntity() = default;

namespace {
// A size was kept and not saved since.
bool gStaticFontSizeUnsaved = false;
} // namespace

// The keep must come first: it raises the flag without which the save returns at once.
void RollingTextEntity::setStaticFontSize(int size) {
    keepStaticFontSize(size);
    saveStaticFontSize();
}

void RollingTextEntity::keepStaticFontSize(int size) {
    base::UserDefaults::standard().set(kStaticFontSizeKey, base::Value(size));
    gStaticFontSizeUnsaved = true;
}

void RollingTextEntity::saveStaticFontSize() {
    if (!gStaticFontSizeUnsaved) return;
    // A save that could not be written keeps the change pending in the
    // store, which the next save of any key writes.
    gStaticFontSizeUnsaved = false;
    base::UserDefaults::standard().synchronize();
}

std::optional<int> RollingTextEntity::staticFontSize() {
    const base::Value stored = base::UserDefaults::standard().get(kStaticFontSizeKey);
    // Only a number is a size; anything else written under the key is
    // treated as missing.
    if (stored.kind() == base::Value::Kind::Int) return stored.asInt();
    // NaN and infinity have no whole-number value, so they count as missing too, and decodeData
    // then stores the authored size over them.
    if (stored.kind() == base::Value::Kind::Real && std::isfinite(stored.asDouble())) return stored.asInt();
    return std::nullopt;
}

// A root with one "p" of two "span" elements gives three nodes: the two runs, then the break.
// Other elements at either level are skipped.
std::vector<std::shared_ptr<KXCoreTextNode>> RollingTextEntity::readRuns(const std::optional<std::string>& markup) {
    std::vector<std::shared_ptr<KXCoreTextNode>> runs;
    if (!markup) return runs;
    auto doc = xml::Document::parse(*markup);
    if (!doc) return runs;
    for (const xml::Node& paragraph : doc->root().children()) {
        if (paragraph.name() != "p") continue;
        const auto alignment = paragraphAlignment(paragraph.attribute("textAlign"));
        for (const xml::Node& span : paragraph.children()) {
            if (span.name() != "span") continue;
            auto node = std::make_shared<KXCoreTextNode>();
            if (alignment && *alignment != KXCoreTextNode::kAlignLeft) node->setAlignment(*alignment);
            node->decodeData(span);
            runs.push_back(std::move(node));
        }
        // Added even for a paragraph without spans, so an empty "p" still leaves its break.
        auto end = std::make_shared<KXCoreTextNode>();
        end->decodeData(std::nullopt);
        runs.push_back(std::move(end));
    }
    return runs;
}

void RollingTextEntity::decodeData(const std::optional<xml::Node>& data) {
    if (data) {
        const xml::ChildTable fields(*data);
        const auto version = fields.text("Version");
        // The element has to be present: without a "Version" the text stays in the plain format.
        isNewTextStyle = version && base::readInt(*version) == 0;
        if (auto content = fields.text("TextContent")) {
            // One mark is cut at most, so "@@a" becomes "@a".
            if (!content->empty() && (*content)[0] == '@') content->erase(0, 1);
            text = std::move(content);
        }
        if (auto border = fields.text("borderVisible")) borderVisible = base::platformBool(*border);
        if (auto color = fields.text("borderColor")) borderColor = std::move(color);
        if (auto note = fields.text("ViewTextCommentIsShow"); note && !note->empty())
            enableNote = base::platformBool(*note);
        if (auto format = fields.first("defaultTextLayoutFormat")) {
            if (auto family = rollingChildText(*format, "fontFamily")) fontFamily = std::move(family);
            if (auto size = rollingChildText(*format, "fontSize")) fontSize = base::readFloat(*size);
            if (auto color = rollingChildText(*format, "color")) textColor = std::move(color);
            if (auto align = rollingChildText(*format, "textAlign")) textAlign = std::move(*align);
        }
        if (auto color = fields.text("bgcolor")) backColor = std::move(color);
        if (auto opacity = fields.text("bgalhpa")) backAlpha = base::readFloat(*opacity);
        if (auto isStaticText = fields.text("IsStaticText")) {
            isStatic = base::platformBool(*isStaticText);
            // This has to follow the layout format above. With 20 stored and 16 authored the text
            // gets 20; read the other way round, the authored 16 would overwrite the shared size.
            // With nothing stored, 16 is kept and becomes the size for later static texts.
            if (isStatic) {
                if (auto stored = staticFontSize())
                    fontSize = float(*stored);
                else
                    setStaticFontSize(base::toIntSaturating(fontSize));
            }
        }
    }
    // Runs for both formats, and after the leading "@" is gone, so the parser gets the bare
    // markup.
    textNodeArray = readRuns(text);
}
