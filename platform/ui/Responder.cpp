/*
 * Hands touches along the responder chain and keeps track of the single first responder. That one
 * is held weakly, so being first responder does not keep an object alive.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
// The test reset is registered once, on first use.
base::Weak<Responder>& first() {
    static base::Weak<Responder> f;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("ui.firstResponder", [] { f.reset(); });
    }
    return f;
}
} // namespace

void Responder::touchesBegan(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event* e) {
    if (Responder* n = nextResponder()) n->touchesCancelled(t, e);
}

base::Strong<Responder> Responder::firstResponder() { return first().lock(); }

// An expired reference locks to null, which never equals this.
bool Responder::isFirstResponder() const { return first().lock().get() == this; }

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || isReleased()) return false;
    // The old responder must resign first; if it refuses, it stays and this call fails.
    if (auto old = first().lock())
        if (!old->resignFirstResponder()) return false;
    first() = std::static_pointer_cast<Responder>(shared_from_this());
    return true;
}

bool Responder::resignFirstResponder() {
    if (isFirstResponder()) first().reset();
    return true;
}

// Clears the reference directly, not through the virtual resignFirstResponder, so no override runs
// here.
void Responder::teardown() {
    if (isFirstResponder()) first().reset();
    base::Object::teardown();
}

} // namespace ui
