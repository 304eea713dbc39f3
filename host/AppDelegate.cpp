/*
 * Keeps the root factory until launch, when an unset factory or a null result makes
 * ViewController::create() supply the root.
 */
#include "host/AppDelegate.h"

#include "host/ViewController.h"

AppDelegate::AppDelegate(RootFactory makeRoot) : makeRoot_(std::move(makeRoot)) {}

void AppDelegate::applicationDidFinishLaunching() {
    window = ui::Window::create();
    base::Strong<ui::ViewController> root = makeRoot_ ? makeRoot_() : nullptr;
    if (!root) root = ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
}
