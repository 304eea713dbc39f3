#pragma once
// Objects that take touches and typed text: views and view controllers.
//
// The touch callbacks pass a touch on to the next responder (for a view: its
// controller when it is a controller's root view, else its superview; for a
// controller: its view's superview). A responder passes a touch on only by
// calling the base implementation.
#include "platform/base/Object.h"

#include <string>
#include <vector>

namespace ui {

class Touch;
class Event;
using TouchSet = std::vector<base::Strong<Touch>>;

class Responder : public base::Object {
protected:
    Responder() = default;

public:
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event* event);
    virtual void touchesMoved(const TouchSet& touches, const Event* event);
    virtual void touchesEnded(const TouchSet& touches, const Event* event);
    virtual void touchesCancelled(const TouchSet& touches, const Event* event);

    // First responder: the one that receives typed text.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static base::Strong<Responder> firstResponder();

    // Typed text (the presenter's keyboard, tests).
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}

protected:
    void teardown() override;
};

} // namespace ui
