/*
 * Prints by writing the picture as a one-page PDF into the print folder and recording the job.
 * Both ways of presenting go through run(), which reads the settings from the shared instance,
 * writes the file or takes an error planted by failNextJob(), and posts the outcome to the main
 * run loop. The returned bool says only whether there was an item to print.
 */
#include "platform/ui/PrintService.h"

#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/gfx/PdfWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace ui {

PrintService& PrintService::shared() {
    // The static initialiser runs once, so the reset hook is registered once; the instance is
    // never deleted and stays usable while other statics are destroyed.
    static PrintService* instance = [] {
        auto* p = new PrintService();
        base::onTestReset("ui.PrintService", [] { PrintService::shared().resetForTests(); });
        return p;
    }();
    return *instance;
}

void PrintService::resetForTests() {
    printInfo.reset();
    printingItem.reset();
    showsPageRange = false;
    jobs_.clear();
    failNext_.reset();
}

void PrintService::failNextJob(const std::string& domain, unsigned code) { failNext_ = PrintError{domain, code}; }

bool PrintService::present(bool, Completion completion) { return run(false, std::move(completion)); }

bool PrintService::presentFromRect(const gfx::Rect&, View*, bool, Completion completion) {
    return run(true, std::move(completion));
}

namespace {

// A file name made only of the job name's safe characters.
std::string safeName(const std::string& name) {
    std::string out;
    // Works byte by byte: "My page/1" becomes "My_page_1", and a UTF-8 letter of two bytes becomes
    // two underscores.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        out += ok ? c : '_';
    }
    if (out.empty() || out == "." || out == "..") out = "print";
    return out;
}

bool writePdf(const std::string& path, const gfx::Image& image) {
    // Written under a temporary name and renamed when complete, so a half-written file never
    // stands under the final name.
    std::string tmp = path + ".part";
    bool ok = false;
    {
        // The enclosing block destroys the writer before the file is renamed or removed.
        gfx::PdfWriter pdf(tmp, {PrintService::kPageWidth, PrintService::kPageHeight});
        if (auto* ctx = pdf.beginPage()) {
            float aw = PrintService::kPageWidth - 2 * PrintService::kMargin;
            float ah = PrintService::kPageHeight - 2 * PrintService::kMargin;
            gfx::Size s = image.size();
            if (s.width > 0 && s.height > 0) {
                // The smaller ratio fits the whole picture inside the margins, enlarging small
                // ones too. In an area of 500 by 700, a picture of 1000 by 700 gets k = 0.5, is
                // drawn 500 by 350 and sits 175 below the top margin.
                float k = std::min(aw / s.width, ah / s.height);
                float w = s.width * k, h = s.height * k;
                ctx->drawImage(image, {PrintService::kMargin + (aw - w) / 2, PrintService::kMargin + (ah - h) / 2, w, h});
            }
            ok = pdf.finish();
        }
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

bool PrintService::run(bool fromRect, Completion completion) {
    // With nothing to print, no job is recorded and the completion is not called.
    if (!printingItem) return false;
    Job job;
    job.info = printInfo.value_or(PrintInfo{});
    job.name = job.info.jobName;
    job.showsPageRange = showsPageRange;
    job.fromRect = fromRect;
    std::optional<PrintError> error;
    // A planted error serves one job and is then cleared; that job writes no file.
    if (failNext_) {
        error = failNext_;
        failNext_.reset();
    } else {
        std::string dir = base::Files::print();
        base::Files::createDirectories(dir);
        std::string stem = safeName(job.name);
        std::string path;
        for (int n = 1; n < 100000; ++n) {
            std::string candidate = base::Files::appendComponent(dir, stem + "-" + std::to_string(n) + ".pdf");
            if (!base::Files::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        if (path.empty() || !writePdf(path, *printingItem)) {
            TRACE("print: could not write the job");
            error = PrintError{"bookloom.print", 1};
        } else {
            job.path = path;
        }
    }
    // Failed jobs are recorded too, without a path being set.
    jobs_.push_back(job);
    if (completion) {
        bool completed = !error.has_value();
        base::RunLoop::main().post([completion, completed, error] { completion(completed, error); });
    }
    return true;
}

} // namespace ui
