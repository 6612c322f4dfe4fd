// Buffered text input and output on file descriptors, shared by the
// programs that talk with their user.
//
// Why not stdio: when standard output is a pipe, stdio keeps a prompt in
// its buffer while the program waits for the answer, and a script that
// waits for the prompt before typing hangs for ever. Flushing before every
// read fixes that but costs one system call per prompt. Here an `Input`
// writes out the pending output of its `prompts` exactly when it is about
// to wait, that is when its own buffer is empty; answers typed ahead are
// taken from the buffer and the output keeps going out in large blocks.
#pragma once

#include <cstddef>
#include <string_view>

namespace text_io {

inline constexpr std::size_t buffer_size = 64 * 1024;

// Bytes waiting to be written to `fd`.
struct Output {
    int fd = -1;
    std::size_t used = 0;
    bool failed = false;  // a write failed: what follows is dropped
    char data[buffer_size] = {};
};

// Bytes read ahead from `fd`, not yet taken by the program.
struct Input {
    int fd = -1;
    Output* prompts = nullptr;  // written out before every wait
    std::size_t next = 0;
    std::size_t end = 0;
    bool at_end = false;  // end of input or a read error: sticky, as in stdio
    char data[buffer_size] = {};
};

// The console: standard output, and standard input whose waits write out
// standard output first.
extern Output console_out;
extern Input console_in;

inline constexpr int end_of_input = -1;

// Output. Errors are remembered in `failed`, never reported here.
void write_text(Output& out, std::string_view text);
void write_char(Output& out, char c);
void write_int(Output& out, int value);                 // as "%d"
void write_int_padded(Output& out, int value, int width);  // as "%<width>d"
bool flush(Output& out);         // true when every byte so far was written
bool close_output(Output& out);  // flush, then close the descriptor

// Input.
int peek_byte(Input& in);  // the next byte (0..255), left unread; or end_of_input
int read_byte(Input& in);  // the next byte (0..255), taken; or end_of_input
bool is_space(int byte);   // white space of the C locale

// The "%d" conversion of formatted input, as the C library does it: skips
// white space, takes an optional sign and decimal digits, and stops at the
// first byte that can't continue the number, which stays unread. Returns
// false, storing nothing, when no digit follows (a sign before the failure
// is taken, as the C library takes it) or at the end of input. A number
// outside the int range gives what the C library gives: the value clamped
// to the range of long, then cut to its low 32 bits.
bool read_int(Input& in, int& value);

}  // namespace text_io
