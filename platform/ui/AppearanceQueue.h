#pragma once
// Collects the appearance callbacks of controllers whose views enter or
// leave a visible window, and delivers them on the next turn: disappearing
// will, appearing will, disappearing did, appearing did. A batch opened by
// an animated present or dismiss holds its did* callbacks until the
// animation ends. Controllers are held weakly.
#include "platform/base/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class ViewController;

class AppearanceQueue {
public:
    struct Batch {
        struct Item {
            base::Weak<ViewController> controller;
            bool animated = false;
        };
        std::vector<base::Weak<ViewController>> orientationQuestions;
        std::vector<Item> disappearing, appearing;
        std::vector<std::function<void()>> after;   // after the did* callbacks
        bool holdDids = false;
        bool willsDone = false;
        bool didsDone = false;
        bool released = false;
    };

    // Opens a batch that takes the changes made until endBatch().
    static std::shared_ptr<Batch> beginBatch(bool animated);
    static void endBatch(const std::shared_ptr<Batch>& batch);
    // Lets an animated batch deliver its did* callbacks (now, or right after
    // its will* callbacks if those have not come yet).
    static void releaseDids(const std::shared_ptr<Batch>& batch);

    static void appear(ViewController* controller);
    static void disappear(ViewController* controller);
    static void askOrientation(ViewController* controller);
    // Runs after the did* callbacks of the batch being filled.
    static void after(std::function<void()> fn);

    static void resetForTests();

private:
    static std::shared_ptr<Batch> batchForChange();
    static void schedule(const std::shared_ptr<Batch>& batch);
    static void deliverWills(const std::shared_ptr<Batch>& batch);
    static void deliverDids(const std::shared_ptr<Batch>& batch);
};

} // namespace ui
