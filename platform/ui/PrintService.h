#pragma once
// The shared print controller. A job prints one picture: presenting it
// writes one PDF page, "<job name>-<n>.pdf" with the next free n, into the
// print folder, the picture fitted to A4 inside 36-point margins. The
// completion comes on the next turn: completed with no error, or, when a
// test asked the next job to fail, not completed with that error.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

enum class PrintOutputType : int { General = 0, Photo = 1, Grayscale = 2 };
enum class PrintDuplex : int { None = 0, LongEdge = 1, ShortEdge = 2 };

struct PrintInfo {
    std::string jobName;
    PrintOutputType outputType = PrintOutputType::General;
    PrintDuplex duplex = PrintDuplex::None;
};

struct PrintError {
    std::string domain;
    unsigned code = 0;
};

class PrintService {
public:
    using Completion = std::function<void(bool completed, const std::optional<PrintError>& error)>;

    static PrintService& shared();
    static bool isPrintingAvailable() { return true; }

    std::optional<PrintInfo> printInfo;
    gfx::ImagePtr printingItem;
    bool showsPageRange = false;

    // NO (and nothing happens) without an item to print.
    bool present(bool animated, Completion completion);
    bool presentFromRect(const gfx::Rect& rect, View* view, bool animated, Completion completion);

    // ---- tests ----
    struct Job {
        std::string name;
        std::string path;        // empty for a failed job
        PrintInfo info;
        bool showsPageRange = false;
        bool fromRect = false;
    };
    const std::vector<Job>& jobs() const { return jobs_; }
    void failNextJob(const std::string& domain, unsigned code);

    // A4 in points and the margin the picture keeps.
    static constexpr float kPageWidth = 595;
    static constexpr float kPageHeight = 842;
    static constexpr float kMargin = 36;

    void resetForTests();

private:
    PrintService() = default;
    bool run(bool fromRect, Completion completion);

    std::vector<Job> jobs_;
    std::optional<PrintError> failNext_;
};

} // namespace ui
