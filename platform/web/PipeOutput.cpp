#include "platform/web/PipeOutput.h"

#include "platform/web/LocalContent.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace web {

PipeOutput::~PipeOutput() { clear(); }

void PipeOutput::clear() {
    for (Piece& piece : pieces_) close(piece);
    pieces_.clear();
}

void PipeOutput::close(Piece& piece) {
    if (piece.fd < 0) return;
    ::close(piece.fd);
    piece.fd = -1;
    --files_;
}

void PipeOutput::append(std::string text) {
    if (text.empty()) return;
    Piece piece;
    piece.text = std::move(text);
    pieces_.push_back(std::move(piece));
}

void PipeOutput::appendBase64File(int fd, std::size_t size) {
    if (fd < 0) return;
    Piece piece;
    piece.fd = fd;
    piece.left = size;
    pieces_.push_back(std::move(piece));
    ++files_;
}

bool PipeOutput::refill(Piece& piece) {
    piece.text.clear();
    piece.at = 0;
    if (piece.fd < 0) return false;
    std::vector<std::uint8_t> bytes(kFileChunk + 2);
    std::memcpy(bytes.data(), piece.carry, piece.carried);
    std::size_t have = piece.carried;
    piece.carried = 0;
    // Read until there is a whole 3 bytes to encode (a read may give less
    // than it was asked for) or the file ends.
    while (piece.left > 0 && have < 3) {
        ssize_t n = ::read(piece.fd, bytes.data() + have, std::min(piece.left, kFileChunk + 2 - have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The end, or a file that ended sooner than it said (or failed
            // to read): what was read goes, with its padding.
            piece.left = 0;
            break;
        }
        have += static_cast<std::size_t>(n);
        piece.left -= static_cast<std::size_t>(n);
    }
    std::size_t whole = piece.left == 0 ? have : have - have % 3;
    piece.carried = have - whole;
    std::memcpy(piece.carry, bytes.data() + whole, piece.carried);
    base64Append(piece.text, bytes.data(), whole);
    if (piece.left == 0 && piece.carried == 0) close(piece);
    return !piece.text.empty();
}

PipeOutput::Result PipeOutput::write(const Writer& writer, std::size_t budget) {
    Result result;
    while (!pieces_.empty()) {
        Piece& piece = pieces_.front();
        if (piece.at == piece.text.size()) {
            if (!refill(piece)) {
                close(piece);
                pieces_.pop_front();
            }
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
        result.error = n < 0 ? errno : EPIPE;
        return result;
    }
    result.stop = Stop::Empty;
    return result;
}

} // namespace web
