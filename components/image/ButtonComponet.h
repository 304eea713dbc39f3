#pragma once
// The two-image button: a page object drawn with two of the author's
// pictures, one at rest and one while a finger is down on it; a tap runs
// the object's click behaviours (then its mouse-up behaviours, unless the
// click ones changed the page).
//
// Its view is an ADButtonView with the record's frame. A picture that is
// missing, unreadable or not named leaves that look without a picture; the
// button still answers taps.
#include "page/Component.h"

#include <memory>

class ADButtonView;
class ButtonContainerEntity;

class ButtonComponet : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ButtonComponet();

public:
    ~ButtonComponet() override;

    // Builds the view from the record (a ButtonContainerEntity; any other
    // record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;

    // The component's view (its root view keeps it).
    base::Strong<ADButtonView> adBtnView() const { return _adBtnView.lock(); }
    std::shared_ptr<ButtonContainerEntity> entity;   // owned

protected:
    // Takes the view off the page and lets go of the record.
    void teardown() override;

private:
    base::Weak<ADButtonView> _adBtnView;
};
