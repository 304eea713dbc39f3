#pragma once
// The host's command line:
//   bookloom-host [--resources DIR] [--book DIR] [--headless] [--script FILE]
//                 [--shots DIR] [--log FILE] [--on-close quit|reopen]
//                 [--device tablet|tablet-2x|phone|phone-tall] [--seconds N]
//                 [--zoom F] [--album DIR] [--share] [--page ID] [--help]
#include <optional>
#include <string>

struct HostOptions {
    std::string resources;       // empty: $BOOKLOOM_RESOURCES, else the build's resources
    std::string album;           // empty: the default album folder
    std::string book;            // the publication folder; empty: "book" in the resources
    std::string page;            // --page: once the book shows its first page, go to this one
    std::string log;             // the event log file; empty: no log
    bool reopenOnClose = false;  // --on-close reopen: a closed book opens again
    bool share = false;          // --share: the panels show their share button; requests are printed
    bool headless = false;       // also implied by --script
    std::string script;          // a script file to run headless
    std::string shots;           // where shots go ("." when empty)
    std::string device = "tablet";
    std::optional<double> seconds;   // run this long, then quit
    // Window pixels per screen pixel; none: 1, or less where the window
    // would not fit the display.
    std::optional<float> zoom;
    bool help = false;

    // The longest page id --page takes.
    static constexpr std::size_t kMaxPageIdLength = 256;

    // None (and a message) for an unknown option, a missing value, an
    // unknown device profile or a number out of range.
    static std::optional<HostOptions> parse(int argc, const char* const* argv, std::string* error = nullptr);
    static std::string usage();
};
