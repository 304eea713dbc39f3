// A PDF page drawn at screen size (768 x 1024 pixels) in the process, as the
// reader's render queue draws it, against pdftoppm drawing the same page of
// the same file at the same size. The page is made here with Cairo: a title
// band, 40 lines of text, shapes and a line drawing, like a page of a
// document book.
//
//   BM_InProcessPage          the open file draws its page into a picture
//   BM_InProcessOpenAndPage   the file opened and its page drawn (a queue's
//                             first picture of a file)
//   BM_Pdftoppm               pdftoppm started on the file, its picture
//                             written to /dev/null (PPM, no compression)
//
// The ratios printed at the end are the in-process figures over pdftoppm's,
// each measured with it in one loop of batches taking turns (BM_Ratio/...,
// bench/support/RatioBenchmark.h), of processor time: this program's and
// that of the pdftoppm it waited for (whose wall time also holds starting a
// program, which a busy machine stretches). Run them on one processor that
// nothing else runs on, the same for runs to be compared (pdftoppm runs on
// it too, and the batches it runs in count as preempted):
//   taskset -c 2 build/default/bench/pdf/bench_pdf --benchmark_filter=BM_Ratio
#include "bench/support/RatioBenchmark.h"
#include "bench/support/RatioReporter.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/PdfDocument.h"
#include "platform/gfx/PdfWriter.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr gfx::PixelSize kScreen{768, 1024};

const std::string& pdfPath() {
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() /
                                 ("bookloom-bench-pdf-" + std::to_string(::getpid())))
                                    .string();
        std::filesystem::create_directories(dir);
        const std::string file = dir + "/page.pdf";
        gfx::PdfWriter writer(file, {595, 842});
        for (int page = 1; page <= 3; ++page) {
            cairo_t* cr = writer.beginPage()->cairo();
            cairo_set_source_rgb(cr, 0.12, 0.36, 0.75);
            cairo_rectangle(cr, 0, 0, 595, 110);
            cairo_fill(cr);
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 32);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_move_to(cr, 50, 70);
            cairo_show_text(cr, ("Chapter " + std::to_string(page)).c_str());
            cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 11);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
            for (int line = 0; line < 40; ++line) {
                cairo_move_to(cr, 50, 150 + line * 14.5);
                cairo_show_text(cr, "The reader turns the page and the words flow on, line after line, "
                                    "in a serif face.");
            }
            for (int i = 0; i < 6; ++i) {
                cairo_set_source_rgb(cr, 0.2 + 0.12 * i, 0.6 - 0.07 * i, 0.4 + 0.05 * i);
                cairo_arc(cr, 80 + i * 85, 760, 30, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            cairo_set_line_width(cr, 1.5);
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            for (int i = 0; i < 60; ++i) {
                cairo_move_to(cr, 50 + i * 8.3, 810);
                cairo_curve_to(cr, 60 + i * 8.3, 790, 70 + i * 8.3, 830, 58 + i * 8.3, 800);
            }
            cairo_stroke(cr);
        }
        writer.finish();
        return file;
    }();
    return path;
}

void BM_InProcessPage(benchmark::State& state) {
    auto file = gfx::PdfDocument::open(pdfPath());
    if (!file) {
        state.SkipWithError("the PDF did not open");
        return;
    }
    for (auto _ : state) {
        auto image = file->renderImage(1, kScreen);
        benchmark::DoNotOptimize(image);
    }
}

void BM_InProcessOpenAndPage(benchmark::State& state) {
    for (auto _ : state) {
        auto file = gfx::PdfDocument::open(pdfPath());
        auto image = file ? file->renderImage(1, kScreen) : nullptr;
        benchmark::DoNotOptimize(image);
    }
}

// pdftoppm's size options for the picture the reader draws: the page fitted
// into the screen with its proportions kept.
std::vector<std::string> pdftoppmArguments() {
    auto file = gfx::PdfDocument::open(pdfPath());
    const gfx::PixelSize size = gfx::PdfDocument::fittedSize(file->pageSize(1), kScreen);
    return {"pdftoppm", "-f", "1", "-l", "1", "-scale-to-x", std::to_string(size.width), "-scale-to-y",
            std::to_string(size.height), pdfPath()};
}

void BM_Pdftoppm(benchmark::State& state) {
    const std::vector<std::string> args = pdftoppmArguments();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pdftoppm", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("pdftoppm is not installed (poppler-utils)");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pdftoppm failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// pdftoppm drawing the page once, as a call for the ratio benchmarks; none
// where it does not run.
benchsupport::Call pdftoppmCall() {
    struct Spawn {
        std::vector<std::string> args = pdftoppmArguments();
        std::vector<char*> argv;
        posix_spawn_file_actions_t actions{};
        Spawn() {
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        ~Spawn() { posix_spawn_file_actions_destroy(&actions); }
        Spawn(const Spawn&) = delete;
        Spawn& operator=(const Spawn&) = delete;
        bool run() {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "pdftoppm", &actions, nullptr, argv.data(), environ) != 0) return false;
            int status = 0;
            ::waitpid(pid, &status, 0);
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    };
    auto spawn = std::make_shared<Spawn>();
    if (!spawn->run()) return {};
    return [spawn] { spawn->run(); };
}

// The in-process page, as a call: `open` opens the file each time.
benchsupport::Call inProcessCall(bool open) {
    std::shared_ptr<gfx::PdfDocument> kept;
    if (!open && !(kept = gfx::PdfDocument::open(pdfPath()))) return {};
    return [kept, open] {
        std::shared_ptr<gfx::PdfDocument> file = kept;
        if (open) file = gfx::PdfDocument::open(pdfPath());
        auto image = file ? file->renderImage(1, kScreen) : nullptr;
        benchmark::DoNotOptimize(image);
    };
}

BENCHMARK(BM_InProcessPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InProcessOpenAndPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pdfPath();   // the file is made before any timing
    // Each in one loop with pdftoppm, batches taking turns.
    benchsupport::registerRatio("in-process page / pdftoppm", [] { return inProcessCall(false); }, pdftoppmCall);
    benchsupport::registerRatio("in-process open and page / pdftoppm", [] { return inProcessCall(true); },
                                pdftoppmCall);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchsupport::printRatios();
    std::filesystem::remove_all(std::filesystem::path(pdfPath()).parent_path());
    benchmark::Shutdown();
    return 0;
}
