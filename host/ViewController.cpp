#include "host/ViewController.h"

#include "platform/ui/View.h"

void ViewController::loadView() {
    ui::ViewController::loadView();
    if (isViewLoaded()) view()->setBackgroundColor(gfx::Color::white());
}
