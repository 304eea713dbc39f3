#pragma once
// What waits to be written to the browser's pipe, in order. Nothing is moved
// once queued: a text is written from where its last write stopped, so every
// byte is copied once, into the pipe.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <sys/types.h>

namespace web {

class PipeOutput {
public:
    // Writes what it is given like send(2): the count taken, or -1 with errno.
    using Writer = std::function<ssize_t(const char* data, std::size_t size)>;

    PipeOutput() = default;
    PipeOutput(const PipeOutput&) = delete;
    PipeOutput& operator=(const PipeOutput&) = delete;

    void append(std::string text);

    enum class Stop { Empty, Full, Budget, Failed };
    struct Result {
        std::size_t written = 0;
        Stop stop = Stop::Empty;
        int error = 0;   // errno when Failed
    };
    // Writes in order until everything is written (Empty), the writer takes
    // no more for now (Full: EAGAIN), `budget` bytes are written (Budget),
    // or the writer fails (Failed).
    Result write(const Writer& writer, std::size_t budget);

    bool empty() const { return pieces_.empty(); }
    void clear() { pieces_.clear(); }

private:
    struct Piece {
        std::string text;
        std::size_t at = 0;    // how much of text is written
    };
    std::deque<Piece> pieces_;
};

} // namespace web
