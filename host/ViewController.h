#pragma once
// The host's first screen: a plain white, full-screen view. The book opens
// over it once the book screen exists.
#include "platform/ui/ViewController.h"

class ViewController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ViewController() = default;

public:
    static base::Strong<ViewController> create() { return base::make<ViewController>(); }
    void loadView() override;
};
