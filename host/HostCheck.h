#pragma once
// Whether the open book is in step: what each part that follows the reading
// position says about the page shown, read from the part itself at the
// moment of asking (nothing is remembered between two checks).
//
//   turner   no turn runs and no page key waits for one
//   page     the page on screen: the slider's column at rest under its
//            strip (with its sub-page), or the page the other turners show;
//            the page runtime runs that page, and the turner's reading
//            position (section page index, current page id) names it
//   panel    the page index the control panel was last told; while the
//            slider panel's bars show, its page slider names the same page
//            (hidden, it is placed when they show)
//   history  the slider's go-back history ends with the page shown
//   cover    the cover layer shows the cover the page shown names (none for
//            a page without one), at rest
//   open     nothing lies open over the pages: no full-screen photo, popup,
//            thumbnail view or slider-panel list
//
// During the launch screen (the book's launch page, which lies in none of
// its sections, before its first page) nothing follows the reading position
// yet: the state says the book is launching, and names no problem.
//
// The host's script command `check` logs the state and fails the script
// when a part is out of step; during the launch it waits for the first page.
// The command `settle` waits until the book is at rest (atRest).
#include <string>
#include <vector>

struct HostReadingState {
    // The id of the page shown ("" when no interactive book is open).
    std::string page;
    // One line for the event log: "page=page2 turner=idle section=0
    // index=1 panel=1 open=none history=page2 cover=cover_day".
    std::string summary;
    // What is out of step, one entry each; empty when all agree.
    std::vector<std::string> problems;
    // YES while the book shows its launch page; the summary is then
    // "page=<launch page> turner=launching".
    bool launching = false;
};

class HostCheck {
public:
    // The state of the book open now.
    static HostReadingState read();
    // YES when what the reader sees of the open book has settled: an
    // interactive book's launch is over and no turn runs or waits; an EPUB
    // book is unpacked and counted, no search runs and the page looked at is
    // drawn and shown. YES with no book, and for a PDF book.
    static bool atRest();
};
