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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace text_io {

// Each read or write of a file costs the system a fixed amount besides its
// bytes, so both go in large blocks: output in blocks of 1 MiB writes a
// random pass of order 3000 a seventh faster than in blocks of 64 KiB.
// Input gains little past 256 KiB, and a terminal or a pipe gives less.
inline constexpr std::size_t buffer_size = std::size_t{1024} * 1024;  // of an Output
inline constexpr std::size_t input_buffer_size = std::size_t{256} * 1024;
// Bytes past the end of an input buffer that a scan may load, 8 at a time,
// without ever leaving the array.
inline constexpr std::size_t scan_margin = 8;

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
    char data[input_buffer_size + scan_margin] = {};
};

// The console: standard output, and standard input whose waits write out
// standard output first.
extern Output console_out;
extern Input console_in;

inline constexpr int end_of_input = -1;

// Output. Errors are remembered in `failed`, never reported here.
void write_text(Output& out, std::string_view text);
inline void write_char(Output& out, char c);
inline void write_int(Output& out, int value);                    // as "%d"
inline void write_int_padded(Output& out, int value, int width);  // as "%<width>d"
// Each value as "%<width>d" (width 0: "%d") followed by `after`.
inline void write_ints(Output& out, std::span<const int> values, int width, char after);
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
// Reads values as read_int does, until all are read or one read fails, and
// returns how many were read.
inline std::size_t read_ints(Input& in, std::span<int> values);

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
    const auto magnitude =
        value < 0 ? 0 - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Compared one power at a time: when the numbers written are alike the
    // branches are foreseen, and the length is known before the digits are.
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

// "-999" ... "9999" as "%4d" writes them, each in 4 characters: the values
// of a matrix are mostly short, and a field of 4 or more characters is then
// its blanks and one lookup, with no division and no branch on the length.
inline constexpr int shortest_in_four = -999;
inline constexpr int longest_in_four = 9999;
inline constexpr auto fields_of_four = [] {
    std::array<std::array<char, 4>, longest_in_four - shortest_in_four + 1> fields{};
    for (int value = shortest_in_four; value <= longest_in_four; ++value) {
        auto& field = fields[static_cast<std::size_t>(value - shortest_in_four)];
        field.fill(' ');
        int magnitude = value < 0 ? -value : value;
        std::size_t at = field.size();
        do {
            field[--at] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (value < 0)
            field[--at] = '-';
    }
    return fields;
}();

// The usual field goes straight into the buffer: no wider than
// `most_blanks`, it is set to blanks with one store of that size, then
// takes its sign and digits. The blanks past the field are overwritten by
// what comes next. Its room has one byte more, for a byte after it.
inline constexpr int most_blanks = 16;
static_assert(most_blanks >= static_cast<int>(sizeof "-2147483648" - 1), "every int fits the field");
inline constexpr std::size_t room_for_short_field = most_blanks + 1;

inline bool has_room_for_short_field(const Output& out, std::size_t used, int width)
{
    return width <= most_blanks && sizeof out.data - used >= room_for_short_field;
}

// Puts the field at `field`, which has room for it, and returns its end.
inline char* put_short_field(char* field, int value, int width)
{
    std::memset(field, ' ', most_blanks);
    if (value >= shortest_in_four && value <= longest_in_four && width >= 4) {
        const auto& four = fields_of_four[static_cast<std::size_t>(value - shortest_in_four)];
        std::memcpy(field + width - four.size(), four.data(), four.size());
        return field + width;
    }
    const int length = static_cast<int>(decimal_length(value));
    char* const end = field + (width > length ? width : length);
    write_decimal_before(end, value);
    return end;
}

// The padded number that the inline case does not take: more blanks than
// it sets at once, or a buffer too full for the field.
void write_int_padded_slowly(Output& out, int value, int width);

inline bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The bytes of a word stored in memory go from its lowest to its highest:
// the number read that takes 8 bytes at a time counts on it.
inline constexpr bool words_in_byte_order = std::endian::native == std::endian::little;

// The number made by the `count` digits at `digits`, 1 to 8 of them. The 8
// bytes from there are taken as one word, the first byte the lowest, and
// worked on side by side in its lanes; the bytes past the digits drop out.
inline std::uint64_t value_of_digits(const char* digits, std::size_t count)
{
    std::uint64_t word = 0;
    std::memcpy(&word, digits, sizeof word);
    // Each digit becomes its value, 0 to 9, in its byte, and the digits move
    // up to the top bytes with zeros below: an 8-digit number with leading
    // zeros, its first digit still in the lowest of its bytes.
    std::uint64_t lanes = (word ^ 0x30303030'30303030) << (64 - 8 * count);
    // Neighbouring digits joined: 10 * first + second in each 16-bit lane,
    lanes = (lanes * 10 + (lanes >> 8)) & 0x00FF00FF'00FF00FF;
    // neighbouring pairs: 100 * first + second in each 32-bit lane,
    lanes = (lanes * 100 + (lanes >> 16)) & 0x0000FFFF'0000FFFF;
    // and the two halves: 10000 * first + second.
    return (lanes * 10000 + (lanes >> 32)) & 0xFFFFFFFF;
}

// The common case of a number read, straight from the buffer at `next`:
// white space, then the sign and digits, followed by the byte that ends
// them, all before `end`, and few enough digits that a long holds them.
// Stores the number and returns where it ends; otherwise returns nullptr
// and stores nothing. The byte at `end` is always a zero, which neither
// white space nor a number goes on through, so the scans need no bounds
// checks of their own.
inline const char* scan_int(const char* next, const char* end, int& value)
{
    while (*next == ' ' || (*next >= '\t' && *next <= '\r'))
        ++next;
    const bool negative = *next == '-';
    if (negative || *next == '+')
        ++next;
    const char* const digits = next;
    while (is_digit(*next))
        ++next;
    const auto count = static_cast<std::size_t>(next - digits);
    constexpr std::size_t safe_digits = 18;  // 10^18 - 1 < LONG_MAX
    if (count == 0 || next == end || count > safe_digits)
        return nullptr;

    std::uint64_t magnitude = 0;
    if constexpr (words_in_byte_order) {
        // 8 digits at a time, the first group the short one. An 8-byte load
        // reaches at most 7 bytes past the digits, and the margin after the
        // buffer keeps it inside the array.
        std::size_t group = (count - 1) % 8 + 1;
        for (const char* at = digits; at < next; at += group, group = 8)
            magnitude = magnitude * powers_of_ten[group] + value_of_digits(at, group);
    } else {
        for (const char* at = digits; at < next; ++at)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    const std::uint64_t number = negative ? 0 - magnitude : magnitude;
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    return next;
}

inline bool read_int_in_buffer(Input& in, int& value)
{
    const char* const after = scan_int(in.data + in.next, in.data + in.end, value);
    if (after == nullptr)
        return false;
    in.next = static_cast<std::size_t>(after - in.data);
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
    if (!detail::has_room_for_short_field(out, out.used, width)) {
        detail::write_int_padded_slowly(out, value, width);
        return;
    }
    out.used =
        static_cast<std::size_t>(detail::put_short_field(out.data + out.used, value, width) - out.data);
}

inline void write_ints(Output& out, std::span<const int> values, int width, char after)
{
    // The position stays in a local for the whole run. Kept in `out`, it
    // would be stored and loaded again for every value, since a byte put in
    // the buffer could be part of it as far as the compiler knows, and each
    // value would wait for that load.
    std::size_t used = out.used;
    for (const int value : values) {
        if (detail::has_room_for_short_field(out, used, width)) {
            char* const end = detail::put_short_field(out.data + used, value, width);
            *end = after;
            used = static_cast<std::size_t>(end - out.data) + 1;
        } else {
            out.used = used;
            write_int_padded(out, value, width);
            write_char(out, after);
            used = out.used;
        }
    }
    out.used = used;
}

inline void write_int(Output& out, int value)
{
    write_int_padded(out, value, 0);
}

inline bool read_int(Input& in, int& value)
{
    return detail::read_int_in_buffer(in, value) || detail::read_int_slowly(in, value);
}

inline std::size_t read_ints(Input& in, std::span<int> values)
{
    std::size_t done = 0;
    while (done < values.size()) {
        // The numbers the buffer holds whole, with the position in a local,
        // as in write_ints; then one number the slow way, which refills.
        const char* next = in.data + in.next;
        const char* const end = in.data + in.end;
        while (done < values.size()) {
            const char* const after = detail::scan_int(next, end, values[done]);
            if (after == nullptr)
                break;
            next = after;
            ++done;
        }
        in.next = static_cast<std::size_t>(next - in.data);
        if (done == values.size() || !detail::read_int_slowly(in, values[done]))
            break;
        ++done;
    }
    return done;
}

}  // namespace text_io
