#pragma once
// What the page-turn benchmarks share to show the sample book: decoding it,
// opening it in a turner inside a window as the book screen shows it, and
// letting it all go again.
#include "book/KXBookDecoder.h"
#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace benchsupport {

// The book turned, its turner, its screen and the window showing them.
struct SampleBookScreen {
    std::shared_ptr<KXBookEntity> book;
    base::Strong<KXFlipBaseViewController> flipView;
    base::Strong<KXBaseControlPanelViewController> panel;
    base::Strong<ui::Window> window;
    base::Strong<ui::ViewController> root;

    // Decodes the book at `folder` (the program stops with a message when
    // there is none) and opens it in a turner of `strategy`, `frame` large,
    // inside a new key window; the turner has begun its first page.
    base::Strong<KXFlipBaseController> open(const std::string& folder, const std::string& strategy,
                                            const gfx::Rect& frame) {
        KXPageDecoder::close();
        book = KXBookDecoder::decode(folder);
        if (!book) {
            std::fprintf(stderr, "no sample book at %s (build the sample_book target)\n", folder.c_str());
            std::exit(1);
        }
        flipView = base::make<KXFlipBaseViewController>();
        flipView->view()->setFrame(frame);
        flipView->setBookEntity(book);
        base::Strong<KXFlipBaseController> turner = flipView->initStrategy(strategy);
        panel = KXBaseControlPanelViewController::create();
        turner->setRootPath(folder);
        turner->setControlPanelViewController(panel);
        window = ui::Window::create();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(flipView->view());
        turner->openBook();
        turner->strartView();
        return turner;
    }

    // Closes the turner and lets it, the screen and the window go.
    template <class Turner>
    void close(base::Strong<Turner>& turner) {
        turner->close();
        flipView->view()->removeFromSuperview();
        window.reset();
        root.reset();
        turner.reset();
        flipView.reset();
    }
};

} // namespace benchsupport
