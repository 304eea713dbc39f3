#pragma once
// One chapter of an EPUB spine: its content file, its title and position,
// and the plain text of the file that the search looks in.
#include "platform/base/Object.h"

#include <optional>
#include <string>

class Chapter;

class ChapterDelegate {
public:
    virtual ~ChapterDelegate() = default;
    virtual void chapterDidFinishLoad(Chapter* chapter) = 0;
};

class Chapter : public base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // initWithPath:title:chapterIndex: — reads the file and keeps its
    // plain text (none when it cannot be read as UTF-8). An empty path is
    // a chapter whose file does not exist.
    Chapter(std::string path, std::optional<std::string> title, int chapterIndex);

public:
    const std::string& spinePath() const { return spinePath_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& text() const { return text_; }
    int chapterIndex() const { return chapterIndex_; }
    int pageCount() const { return pageCount_; }

    void setDelegate(base::Weak<ChapterDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    std::string spinePath_;
    std::optional<std::string> title_;
    std::optional<std::string> text_;
    base::Weak<ChapterDelegate> delegate_;
    int pageCount_ = 0;
    int chapterIndex_ = 0;
};
