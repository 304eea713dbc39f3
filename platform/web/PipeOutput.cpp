/*
 * Queues texts and hands them to a writer front first, each piece keeping how far it got, so a
 * later write resumes mid-text.
 */
#include "platform/web/PipeOutput.h"

#include <algorithm>
#include <cerrno>

namespace web {

void PipeOutput::append(std::string text) {
    if (text.empty()) return;
    pieces_.push_back(Piece{std::move(text), 0});
}

PipeOutput::Result PipeOutput::write(const Writer& writer, std::size_t budget) {
    Result result;
    while (!pieces_.empty()) {
        Piece& piece = pieces_.front();
        // Finished pieces go before the budget is looked at: 5 bytes queued with a budget of 5 end
        // as Empty, not Budget.
        if (piece.at == piece.text.size()) {
            pieces_.pop_front();
            continue;
        }
        if (result.written >= budget) {
            result.stop = Stop::Budget;
            return result;
        }
        const std::size_t size = std::min(piece.text.size() - piece.at, budget - result.written);
        ssize_t n = writer(piece.text.data() + piece.at, size);
        if (n > 0) {
            piece.at += static_cast<std::size_t>(n);
            result.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            result.stop = Stop::Full;
            return result;
        }
        result.stop = Stop::Failed;
        // A return of 0 carries no errno, so EPIPE is reported for it; the unwritten rest stays
        // queued.
        result.error = n < 0 ? errno : EPIPE;
        return result;
    }
    result.stop = Stop::Empty;
    return result;
}

} // namespace web
