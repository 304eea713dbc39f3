#pragma once
// What waits to be written to the browser's pipe, in order: texts, and files
// that go as base64 text, read and encoded a piece at a time as the pipe
// takes them. Nothing is moved once queued: a text is written from where its
// last write stopped, so every byte is copied once, into the pipe, and a
// file costs one piece of its text at a time however large it is.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <sys/types.h>

namespace web {

class PipeOutput {
public:
    // Bytes of a file read at a time (a multiple of 3: its text has no
    // padding until the file's end).
    static constexpr std::size_t kFileChunk = 48u * 1024u;

    // Writes what it is given like send(2): the count taken, or -1 with errno.
    using Writer = std::function<ssize_t(const char* data, std::size_t size)>;

    PipeOutput() = default;
    PipeOutput(const PipeOutput&) = delete;
    PipeOutput& operator=(const PipeOutput&) = delete;
    ~PipeOutput();

    void append(std::string text);
    // The open file's first `size` bytes (fewer when it ends sooner) as
    // base64 text. The descriptor is taken, and closed once read.
    void appendBase64File(int fd, std::size_t size);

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
    // The files queued, whole or in part (each holds its descriptor).
    std::size_t files() const { return files_; }
    void clear();

private:
    struct Piece {
        std::string text;      // a text, or the part of a file encoded last
        std::size_t at = 0;    // how much of text is written
        int fd = -1;           // a file still to read, or -1
        std::size_t left = 0;  // its bytes still to read
        unsigned char carry[2] = {};
        std::size_t carried = 0;   // bytes read but not yet encoded (not a whole 3)
    };
    // Encodes the file's next part into the piece's text; false once the
    // file is read to its end (it is then closed).
    bool refill(Piece& piece);
    void close(Piece& piece);

    std::deque<Piece> pieces_;
    std::size_t files_ = 0;
};

} // namespace web
