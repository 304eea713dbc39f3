#pragma once
// The component of a rolling text: the text of its record in a scroll view
// the size of the object, so that a text longer than the box scrolls up and
// down inside it.
//   - plain format: a multi-line label in one font, colour and alignment,
//     as tall as the text needs at the object's width;
//   - rich format: a LumoCoreTextView drawing the record's runs, fitted to
//     their height;
//   - a comment text: no view at all (it shows nothing).
// The box gets a one-point border when the record asks for one, and the
// record's background colour.
//
// The reader changes the text size with the font-size slider (the
// notification "FontSizeChangeFromSlider", followed by every rolling text)
// or an authored "FUNCTION_CHANGE_SIZE" (changeFontSize). A plain text is
// measured again at the new size and its box narrows to the widest line; a
// rich text keeps the sizes of its markup. A static text stores the new
// size as the shared "SStaticFontSize", and takes the stored size each time
// it is built, so the size chosen survives page turns.
#include "page/Component.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"

#include <memory>
#include <optional>
#include <string>

class LumoCoreTextView;
class RollingTextEntity;
namespace ui { class Label; class TextView; }

class RollingTextComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RollingTextComponent();

public:
    ~RollingTextComponent() override;

    // The name of the slider's notification; its object is the new size.
    static constexpr const char* kFontSizeChangeFromSlider = "FontSizeChangeFromSlider";
    // The height a plain text is measured within.
    static constexpr float kMeasureHeight = 5000;

    // A colour from a "red;green;blue" text (each 0 to 255) with the alpha,
    // which counts only above 0 and below 1.001 (else 0). No text: clear;
    // another number of parts than three: black at that alpha.
    static gfx::Color getColorFromStr(const std::optional<std::string>& text, float alpha);

    // Builds the views from the record (a RollingTextEntity; any other
    // record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // Shows the text at the size the text names (its leading number; no
    // number reads as 0, which the platform draws at its default size).
    void changeFontSize(const std::string& text) override;
    // The same with the size as a number (the slider's notification
    // object). A static text stores the size; `saveNow` NO leaves the save
    // of the defaults to whoever changes the size step by step (the slider
    // saves when it is let go).
    void changeFontSizeTo(float size, bool saveNow = true);
    // The slider's notification: the size of its object (a number, or a
    // text), kept but not saved yet; any other object, none included,
    // changes nothing.
    void fontSizeChangeFromeSlider(const base::Notification& notification);

    // ---- fields ----
    base::Strong<ui::Label> label() const { return _label.lock(); }
    base::Strong<ui::TextView> commentTextView() const { return _commentTextView.lock(); }
    base::Strong<LumoCoreTextView> coreTextView;   // owned
    std::shared_ptr<RollingTextEntity> rollingEntity;
    const std::shared_ptr<RollingTextEntity>& getRollingEntity() const { return rollingEntity; }
    void setRollingEntity(const std::shared_ptr<RollingTextEntity>& value) { rollingEntity = value; }

    // The font the text is shown in now.
    const gfx::Font& currentFont() const { return _font; }

protected:
    // Stops following the slider and lets go of the views and the record.
    void teardown() override;

private:
    // The system font of the size, or the record's font family at it when
    // the platform has that family.
    gfx::Font fontOfSize(float size) const;

    base::Weak<ui::Label> _label;
    base::Weak<ui::TextView> _commentTextView;
    base::ObserverToken _sliderObservation;
    gfx::Font _font;
};
