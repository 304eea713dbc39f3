#pragma once
// The host's first screen: a plain white, full-screen view over which the
// book opens. When its view comes on screen it opens the publication folder
// through the facade, as its own host view controller and delegate; the
// exit button stays (a person closes the book with it); the share button is
// hidden unless asked for, since this host has nowhere to share to: when it
// is shown, a share request is printed on standard output.
//
// When the book closes, the screen either asks the host to quit (the
// default) or opens the book again when it shows once more.
#include "book/bookLoom.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>

class ViewController : public ui::ViewController, public bookLoomDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ViewController() = default;

public:
    // The folder of the publication the minimal host opens: "book" inside
    // the application's resources.
    static constexpr char demoBookDirName[] = "book";

    // A screen that opens `bookFolder` (empty: "book" in the resources).
    // `reopen`: a closed book opens again when the screen shows; otherwise
    // `quit` is called when the book has closed. `share`: the panels show
    // their share button and a share request is printed.
    static base::Strong<ViewController> create(std::string bookFolder = {}, bool reopen = true,
                                               std::function<void()> quit = {}, bool share = false);

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // The folder opened, and how many times a book was opened.
    const std::string& bookFolder() const { return bookFolder_; }
    int opens() const { return opens_; }

private:
    std::string bookFolder_;
    bool reopen_ = true;
    bool share_ = false;
    bool opened_ = false;
    int opens_ = 0;
    std::function<void()> quit_;
};
