// Buffered text input and output on file descriptors, shared by the six
// programs, and the one way each of them ends.
//
// Why not stdio: when standard output is a pipe, stdio keeps a prompt in
// its buffer while the program waits for the answer, and a script that
// waits for the prompt before typing hangs for ever. Here an `Input` writes
// out its `tie` exactly when it is about to wait, that is when its own
// buffer is empty; answers typed ahead are taken from the buffer and the
// output keeps going out in large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace text_io {

// Each read or write of a file costs the system a fixed amount besides its
// bytes, so both go in large blocks; what these sizes rest on is in
// benchmarks/README.md, "The buffer sizes".
inline constexpr std::size_t output_buffer_size = std::size_t{1024} * 1024;
inline constexpr std::size_t input_buffer_size = std::size_t{256} * 1024;
// Bytes past the input read that a number read may load: 8 bytes from its
// last digit at the latest, and a byte of the input follows that digit.
inline constexpr std::size_t load_margin = 6;

// Bytes waiting to be written to `fd`. The buffer ends the record, with no
// padding behind it, so that a write past it meets the sanitizer's red zone.
struct Output {
    int fd = -1;
    bool failed = false;  // a write failed: what follows is dropped
    std::size_t used = 0;
    char data[output_buffer_size] = {};
};
static_assert(sizeof(Output) == offsetof(Output, data) + output_buffer_size, "nothing after the buffer");

// Bytes read ahead from `fd`, not yet taken. The byte after the last one
// read is always a zero. The buffer, `load_margin` bytes longer than the
// input it holds, is a block of its own: in the record, padding would
// follow it, where a load past the margin would go unseen.
struct Input {
    int fd = -1;
    Output* tie = nullptr;  // written out before every wait for input
    // girandix's rule, which writes no file: a tie that can't be written is the end of input.
    bool ends_when_tie_fails = false;
    std::size_t next = 0;
    std::size_t end = 0;
    bool at_end = false;      // end of input or a read error: sticky, as in stdio
    bool read_error = false;  // set with at_end when it was a read that failed
    std::unique_ptr<char[]> data = std::make_unique<char[]>(input_buffer_size + load_margin);
};

// Standard output, and standard input tied to it.
extern Output console_out;
extern Input console_in;

inline constexpr int end_of_input = -1;

// Output. Failures are remembered in `failed`, never reported here.
void write_text(Output& out, std::string_view text);
inline void write_char(Output& out, char c);
inline void write_int(Output& out, int value);                    // as "%d"
inline void write_int_padded(Output& out, int value, int width);  // as "%<width>d"
// Each value as "%<width>d" (width 0: "%d"), followed by `after`.
inline void write_ints(Output& out, std::span<const int> values, int width, char after);
bool flush(Output& out);                            // true when every byte so far was written
bool create_output(Output& out, const char* path);  // created or emptied, mode 0666; false if it can't be
// Flush, then close; true if every byte was written. A full disk often
// shows only here, when the last bytes go out or the file is closed.
bool close_output(Output& out);

// Input.
bool open_input(Input& in, const char* path);  // for reading; false if it can't be, or is a folder
void close_input(Input& in);
int peek_byte(Input& in);  // the next byte (0..255), left unread; or end_of_input
int read_byte(Input& in);  // the next byte (0..255), taken; or end_of_input
// The two character classes of the C locale that a number read looks at.
inline constexpr bool is_space(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}
inline constexpr bool is_digit(int byte)
{
    return byte >= '0' && byte <= '9';
}
// "%d": skips white space, takes a sign and digits, leaves the byte after
// them unread; false, storing nothing, when no digit follows (a sign before
// is taken). A number outside the int range is clamped to the range of
// std::int64_t, then cut to its low 32 bits, on every platform.
inline bool read_int(Input& in, int& value);
// Values as read_int reads them, until all are read or one read fails: how many were read.
inline std::size_t read_ints(Input& in, std::span<int> values);

// Ending. Gives back to standard input, if it is a file, the bytes read
// ahead, writes out and closes the console, and returns the exit status: 0
// when `completed` and the console took every byte, 1 otherwise.
int finish(bool completed);
// Writes the message (texts and ints) to the console and exits with finish(false).
template <typename... Parts>
[[noreturn]] void fail(const Parts&... message);

}  // namespace text_io

#include "text_io_inline.hpp"
