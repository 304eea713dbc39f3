/*
 * Shows a text in a scroll view, either as a plain label or as a core text view built from nodes,
 * and changes its font size while it is on the page. initWithEntity settles the size, builds the
 * views and then subscribes to the slider notification. Slider and direct changes both end in
 * changeFontSizeTo, which renews _font before anything is measured with it. Static texts share one
 * size held by RollingTextEntity, so a change made through one of them is what the next one built
 * starts from. teardown ends the subscription before it lets go of the views and the record.
 */
#include "components/image/RollingTextComponent.h"

#include "components/image/LumoCoreTextView.h"
#include "components/image/RollingTextEntity.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/TextLayout.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A size a view can be given: not finite or not above 0 gives the
// platform's default, and sizes past the largest a run is made with are
// drawn at it.
float usableFontSize(float size) {
    // NaN and negative infinity fail the comparison and give 0, while positive infinity gives the
    // largest size.
    if (!std::isfinite(size)) return size > 0 ? KXCoreTextNode::kMaxFontSize : 0;
    return std::min(size, KXCoreTextNode::kMaxFontSize);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // Empty pieces are kept: "1;;3" gives three parts with an empty middle one, and an empty
        // text gives one empty part. Callers can therefore rely on at least one part.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The size a plain text needs in the font at the width, wrapped at word
// boundaries within the measuring height; zero for no text.
gfx::Size plainTextSize(const std::optional<std::string>& text, const gfx::Font& font, float width) {
    if (!text) return {};
    return gfx::TextLayout::measure(*text, font, gfx::Size{width, RollingTextComponent::kMeasureHeight},
                                    gfx::LineBreakMode::WordWrap);
}

} // namespace

RollingTextComponent::RollingTextComponent() = default;
RollingTextComponent::~RollingTextComponent() = default;

gfx::Color RollingTextComponent::getColorFromStr(const std::optional<std::string>& text, float alpha) {
    // Written as a negated range so that NaN, which fails both comparisons, also becomes 0. The
    // bound just above 1 lets a value with a small rounding error, such as 1.0005, through
    // unchanged.
    if (!(alpha > 0 && alpha < 1.001f)) alpha = 0;
    if (!text) return gfx::Color::clear();
    const auto parts = split(*text, ';');
    float red = 0, green = 0, blue = 0;
    // "255;128;0" gives red 1, green about 0.502 and blue 0. Any other number of parts leaves
    // black at the given alpha, unlike a missing text, which is clear whatever the alpha.
    if (parts.size() == 3) {
        red = base::readFloat(parts[0]);
        green = base::readFloat(parts[1]);
        blue = base::readFloat(parts[2]);
    }
    return gfx::Color{red / 255.0f, green / 255.0f, blue / 255.0f, alpha};
}

gfx::Font RollingTextComponent::fontOfSize(float size) const {
    const float usable = usableFontSize(size);
    // A family that cannot be found falls through to the system font at the same size, so a font
    // always results.
    if (rollingEntity && rollingEntity->fontFamily)
        if (auto named = gfx::Font::named(*rollingEntity->fontFamily, usable)) return *named;
    return gfx::Font::system(usable);
}

void RollingTextComponent::initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) {
    Component::initWithEntity(entity);
    rollingEntity = std::dynamic_pointer_cast<RollingTextEntity>(entity);
    if (!rollingEntity) return;
    const RollingTextEntity& e = *rollingEntity;

    // The record outlives the page: a static text takes the shared size as
    // it stands now, as the record read afresh would.
    float size = e.fontSize;
    if (e.isStatic) {
        // A size already shared wins over the record's own. Without one, this text's size becomes
        // the shared size for the static texts after it.
        if (auto stored = RollingTextEntity::staticFontSize())
            size = float(*stored);
        else
            RollingTextEntity::setStaticFontSize(base::toIntSaturating(size));
    }
    _font = fontOfSize(size);

    // With notes enabled no scroll view is built here; changeFontSizeTo then works on the comment
    // text view instead.
    if (!e.enableNote) {
        // An infinite or NaN dimension counts as 0, which keeps it out of the frames and the
        // measuring below.
        const float w = std::isfinite(e.width) ? e.width : 0;
        const float h = std::isfinite(e.height) ? e.height : 0;
        auto scroll = ui::ScrollView::create(gfx::Rect{0, 0, w, h});
        if (!e.isNewTextStyle) {
            const gfx::Size size0 = plainTextSize(e.text, _font, w);
            auto text = ui::Label::create(gfx::Rect{0, 0, size0.width, size0.height});
            // Zero means no line limit, so the label can wrap over its whole measured height.
            text->setNumberOfLines(0);
            text->setLineBreakMode(gfx::LineBreakMode::CharWrap);
            text->setText(e.text.value_or(std::string()));
            text->setTextColor(getColorFromStr(e.textColor, 1.0f));
            text->setFont(_font);
            if (e.textAlign == "center")
                text->setTextAlignment(gfx::TextAlignment::Center);
            else if (e.textAlign == "right")
                text->setTextAlignment(gfx::TextAlignment::Right);
            else
                text->setTextAlignment(gfx::TextAlignment::Left);
            text->setUserInteractionEnabled(false);
            text->setBackgroundColor(gfx::Color::clear());
            scroll->addSubview(text);
            _label = text;
            // Content as wide as the view leaves only vertical scrolling, over the measured text
            // height.
            scroll->setContentSize(gfx::Size{scroll->frame().size.width, size0.height});
        } else {
            coreTextView = LumoCoreTextView::create(gfx::Rect{0, 0, w, 0});
            coreTextView->autoresizingMask = ui::FlexibleWidth | ui::FlexibleHeight;
            coreTextView->setNodeArray(e.textNodeArray);
            // The view starts with height 0 and takes its height from the nodes, so they must be
            // set before this call, and the content size can only be read after it.
            coreTextView->fitToSuggestedHeight();
            scroll->addSubview(coreTextView);
            scroll->setContentSize(gfx::Size{scroll->frame().size.width, coreTextView->frame().size.height});
        }
        if (e.borderVisible) {
            scroll->layer()->setBorderWidth(1.0f);
            scroll->layer()->setBorderColor(getColorFromStr(e.borderColor, 1.0f));
        }
        scroll->setBackgroundColor(getColorFromStr(e.backColor, e.backAlpha));
        setUicomponent(scroll);
    }

    // Both callbacks hold only a weak reference, so neither keeps the component alive, and a call
    // that comes after its end does nothing.
    auto weak = weakSelf<RollingTextComponent>();
    _sliderObservation = base::NotificationCenter::defaultCenter().addObserver(
        weak, kFontSizeChangeFromSlider, base::Value(), [weak](const base::Notification& n) {
            if (auto me = weak.lock()) me->fontSizeChangeFromeSlider(n);
        });
    if (uicomponent) {
        uicomponent->addGestureRecognizer(ui::TapGestureRecognizer::create(weak, [weak] {
            if (auto me = weak.lock()) me->onTapGesture();
        }));
    }
}

void RollingTextComponent::fontSizeChangeFromeSlider(const base::Notification& notification) {
    const base::Value& value = notification.object;
    // The size may arrive as text or as a number; other kinds are ignored. Passing false updates
    // the shared static size without the save step.
    if (value.kind() == base::Value::Kind::String)
        changeFontSizeTo(base::readFloat(*value.asString()), false);
    else if (value.isNumber())
        changeFontSizeTo(float(value.asDouble()), false);
}

void RollingTextComponent::changeFontSize(const std::string& text) { changeFontSizeTo(base::readFloat(text)); }

void RollingTextComponent::changeFontSizeTo(float size, bool saveNow) {
    if (!rollingEntity) return;
    const RollingTextEntity& e = *rollingEntity;
    if (e.isStatic) {
        // The shared size is kept as an integer, while the font below takes the size with its
        // fraction.
        RollingTextEntity::keepStaticFontSize(base::toIntSaturating(size));
        if (saveNow) RollingTextEntity::saveStaticFontSize();
    }
    _font = fontOfSize(size);
    // The new text style matches neither branch: its nodes are left as they are, and only _font
    // and, for a static text, the shared size change.
    if (!e.enableNote && !e.isNewTextStyle) {
        auto text = label();
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(uicomponent);
        const float w = std::isfinite(e.width) ? e.width : 0;
        // Measured again with the new font, because wrapping and so the height depend on it; label
        // and content size both follow this result.
        const gfx::Size t = plainTextSize(e.text, _font, w);
        if (text) {
            text->setFrame(gfx::Rect{0, 0, t.width, t.height});
            text->setFont(_font);
        }
        if (scroll) {
            scroll->setContentSize(t);
            const gfx::Rect f = scroll->frame();
            scroll->setFrame(gfx::Rect{f.origin.x, f.origin.y, t.width, f.size.height});
        }
    } else if (e.enableNote) {
        if (auto note = commentTextView()) {
            note->setFont(_font);
            // The same text is set again after the font, passed as a separate copy.
            note->setText(std::string(note->text()));
        }
    }
}

void RollingTextComponent::teardown() {
    // Removed first, so no slider change can reach the component while its views are being
    // released.
    _sliderObservation.remove();
    if (coreTextView) coreTextView->removeFromSuperview();
    if (uicomponent) uicomponent->removeFromSuperview();
    coreTextView.reset();
    // From here on changeFontSizeTo returns at once, since it needs the record.
    rollingEntity.reset();
    uicomponent.reset();
    Component::teardown();
}
