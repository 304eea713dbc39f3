#pragma once
// A visible window with a root controller on the default tablet screen, on
// the virtual clock.
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = ui::Window::create();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        loop().runUntilIdle();
    }
    void TearDown() override {
        window.reset();
        root.reset();
        loop().runUntilIdle();
    }
    static base::RunLoop& loop() { return base::RunLoop::main(); }
    ui::View& content() { return *root->view(); }

    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;
};

// Records a line per callback, in order; a line repeated at once is kept
// once, so "didScroll didScroll didScroll" reads "didScroll".
struct Log {
    std::vector<std::string> lines;
    void add(const std::string& s) {
        if (lines.empty() || lines.back() != s) lines.push_back(s);
    }
    std::string joined() const {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
    void clear() { lines.clear(); }
};

} // namespace uitest
