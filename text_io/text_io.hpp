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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text_io {

inline constexpr std::size_t buffer_size = std::size_t{64} * 1024;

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
    bool at_end = false;      // end of input or a read error: sticky, as in stdio
    bool read_error = false;  // set with at_end when it was a read that failed
    char data[buffer_size] = {};
};

// The console: standard output, and standard input whose waits write out
// standard output first.
extern Output console_out;
extern Input console_in;

inline constexpr int end_of_input = -1;

// Output. Errors are remembered in `failed`, never reported here.
void write_text(Output& out, std::string_view text);
inline void write_char(Output& out, char c);
inline void write_int(Output& out, int value);                 // as "%d"
inline void write_int_padded(Output& out, int value, int width);  // as "%<width>d"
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
inline bool read_int(Input& in, int& value);

// The writers and the number read below are called once per character or
// number, millions of times in a run: they are inline because the call
// would cost as much as the work. Only their common case is here; the rest
// is in text_io.cpp.

namespace detail {

// 1, 10, ... 10^9: the digit count by comparisons, with no multiplication
// chained from one digit to the next.
inline constexpr auto powers_of_ten = [] {
    std::array<std::uint32_t, 10> powers{};
    std::uint32_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The number of characters of `value` as "%d" writes it.
inline std::size_t decimal_length(int value)
{
    const auto magnitude = value < 0 ? 0 - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::size_t digits = 1;
    while (digits < powers_of_ten.size() && magnitude >= powers_of_ten[digits])
        ++digits;
    return value < 0 ? digits + 1 : digits;
}

// "00" "01" ... "99": two digits at a time halve the divisions.
inline constexpr auto digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes `value` as "%d" writes it, so that it ends just before `end`.
inline void write_decimal_before(char* end, int value)
{
    auto magnitude = value < 0 ? 0 - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    while (magnitude >= 100) {
        const std::uint32_t pair = magnitude % 100 * 2;
        magnitude /= 100;
        *--end = digit_pairs[pair + 1];
        *--end = digit_pairs[pair];
    }
    if (magnitude >= 10) {
        *--end = digit_pairs[std::size_t{magnitude} * 2 + 1];
        *--end = digit_pairs[std::size_t{magnitude} * 2];
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    if (value < 0)
        *--end = '-';
}

// The padded number that the inline case does not take: more blanks than
// it sets at once.
void write_int_padded_slowly(Output& out, int value, int width);

inline bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The common case of a number read, straight from the buffer: white space,
// then the sign and digits, followed by the byte that ends them, all in the
// buffer, and few enough digits that a long holds them. Takes the number
// and returns true; otherwise takes at most the white space and returns
// false. The byte after the buffered ones is always a zero, which neither
// white space nor a number goes on through, so the scans need no bounds
// checks of their own.
inline bool read_int_in_buffer(Input& in, int& value)
{
    const char* next = in.data + in.next;
    const char* const end = in.data + in.end;
    while (*next == ' ' || (*next >= '\t' && *next <= '\r'))
        ++next;
    in.next = static_cast<std::size_t>(next - in.data);

    const bool negative = *next == '-';
    if (negative || *next == '+')
        ++next;
    const char* const digits = next;
    std::uint64_t magnitude = 0;  // wraps harmlessly on a long run of digits
    while (is_digit(*next))
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*next++ - '0');
    constexpr std::ptrdiff_t safe_digits = 18;  // 10^18 - 1 < LONG_MAX
    if (next == digits || next == end || next - digits > safe_digits)
        return false;
    const std::uint64_t number = negative ? 0 - magnitude : magnitude;
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    in.next = static_cast<std::size_t>(next - in.data);
    return true;
}

// A number cut by the end of the buffer, a long one, or a failure: byte by
// byte, refilling the buffer as needed.
bool read_int_slowly(Input& in, int& value);

}  // namespace detail

inline void write_char(Output& out, char c)
{
    if (out.used == sizeof out.data)
        flush(out);
    out.data[out.used++] = c;
}

inline void write_int_padded(Output& out, int value, int width)
{
    // The usual field goes straight into the buffer. The blanks are set
    // with one store of a fixed size; those past the field are overwritten
    // by what comes next.
    constexpr std::size_t most_blanks = 16;
    const std::size_t length = detail::decimal_length(value);
    const std::size_t blanks = width > static_cast<int>(length) ? static_cast<std::size_t>(width) - length : 0;
    if (blanks > most_blanks || most_blanks + length > sizeof out.data - out.used) {
        detail::write_int_padded_slowly(out, value, width);
        return;
    }
    char* const field = out.data + out.used;
    std::memset(field, ' ', most_blanks);
    detail::write_decimal_before(field + blanks + length, value);
    out.used += blanks + length;
}

inline void write_int(Output& out, int value)
{
    write_int_padded(out, value, 0);
}

inline bool read_int(Input& in, int& value)
{
    return detail::read_int_in_buffer(in, value) || detail::read_int_slowly(in, value);
}

}  // namespace text_io
