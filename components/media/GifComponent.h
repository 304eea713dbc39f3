#pragma once
// The component of a frame sequence: picture files of the publication
// folder shown in turn in one image view, at `duration` / 1000 seconds
// divided by the number of frames (0.1 s a frame when the record gives no
// duration), once or in a loop.
//
// A start (`play` while no run is in progress: the first, a resume after a
// pause, a restart after the end or after a stop) tells the container
// `onPlay`; a run that plays once tells `onPlayEnd` at the step that shows
// its last frame, and the last frame stays. A looping sequence never ends.
// A sequence without frames shows nothing and plays nothing. Each step reads
// its frame from its file; a frame that cannot be read shows no picture and
// the sequence goes on.
//
// A tap runs the container's tap behaviours, a swipe up its swipe-up ones;
// a story-telling sequence is dragged by a finger, its linked objects
// following.
#include "page/Component.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <memory>
#include <string>
#include <vector>

class GifEntity;
namespace ui { class GestureRecognizer; class ImageView; }

class GifComponent : public Component {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    GifComponent();

public:
    ~GifComponent() override;

    // The time a frame lasts when the record gives no duration, in seconds.
    static constexpr float kDefaultFrameInterval = 0.1f;

    // Builds the view showing the first frame and the timing from the record
    // (a GifEntity; any other record leaves the component without a view).
    void initWithEntity(const std::shared_ptr<KXContainerEntity>& entity) override;
    void play() override;
    void pause() override;
    void stop() override;
    // The container goes: the frame timer stops and a pending start is
    // cancelled.
    void unloadView() override;
    // On the book's launch page: one run.
    float startPageTime() override;

    // Makes the frame timer when there is none.
    void runTimer();
    // One frame step.
    void timerUpdate();
    // The end of a run that plays once.
    void playEnd();

    // ---- fields ----
    float interval = kDefaultFrameInterval;
    int currentIndex = 0;
    bool timerstoped = true;
    bool isPlaying = false;
    bool isPaused = false;
    bool isLoop = false;
    std::vector<std::string> imgs;
    base::Strong<base::Timer> timer;
    std::string rootpath;
    base::Strong<ui::ImageView> imageView;   // the root view
    std::shared_ptr<GifEntity> entity;

protected:
    void teardown() override;

private:
    // The picture of frame `index` read from its file; none when the index
    // is outside the list or the file cannot be read.
    gfx::ImagePtr frameImage(std::size_t index) const;
    void dropTimer();
    void didTap();
    void didPan(ui::GestureRecognizer& recognizer);

    gfx::Point dragStart_;
};
