#pragma once
// One hit of an EPUB search: where it is and the text around it.
#include <string>

class SearchResult {
public:
    // initWithChapterIndex:pageIndex:hitIndex:neighboringText:originatingQuery:
    // The neighbouring text is kept exactly as given: the search has already
    // decoded it once.
    SearchResult(int chapterIndex, int pageIndex, int hitIndex, std::string neighboringText,
                 std::string originatingQuery)
        : chapterIndex_(chapterIndex), hitIndex_(hitIndex), pageIndex_(pageIndex),
          neighboringText_(std::move(neighboringText)), originatingQuery_(std::move(originatingQuery)) {}

    int chapterIndex() const { return chapterIndex_; }
    int hitIndex() const { return hitIndex_; }
    int pageIndex() const { return pageIndex_; }
    const std::string& neighboringText() const { return neighboringText_; }
    const std::string& originatingQuery() const { return originatingQuery_; }

private:
    int chapterIndex_;
    int hitIndex_;
    int pageIndex_;
    std::string neighboringText_;
    std::string originatingQuery_;
};
