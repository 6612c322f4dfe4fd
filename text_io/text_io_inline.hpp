// The definitions of text_io that the compiler must see at each call: the
// writers and the number read run once per character or number, millions
// of times in a run. benchmarks/README.md has the figures of the programs
// with these shortcuts and with the plain conversions alone.
//
// Each conversion has one meaning, written once, byte by byte, in
// text_io.cpp: plain::read_int and plain::write_int_padded. What is here is
// a shortcut for its common case, and text_io_test proves that it gives the
// same bytes and values as the plain one wherever it is taken.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace text_io {

namespace plain {

// The "%d" read, one byte at a time, refilling the buffer as needed.
bool read_int(Input& in, int& value);
// The "%<width>d" field, one byte at a time.
void write_int_padded(Output& out, int value, int width);

// The size of `value`, in a type that the size of -2^31 fits.
inline constexpr std::uint32_t magnitude_of(int value)
{
    return value < 0 ? 0 - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

}  // namespace plain

namespace shortcut {

// 1, 10, ... 10^9.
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
    const std::uint32_t magnitude = plain::magnitude_of(value);
    // One power at a time: the length is known before the digits are.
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
inline constexpr void write_decimal_before(char* end, int value)
{
    std::uint32_t magnitude = plain::magnitude_of(value);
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
        write_decimal_before(field.data() + field.size(), value);
    }
    return fields;
}();

// A field no wider than `most_blanks` goes straight into the buffer: set
// to blanks with one store of that size, then given its sign and digits.
// The blanks past the field are overwritten by what comes next. Its room
// has one byte more, for a byte after it.
inline constexpr int most_blanks = 16;
static_assert(most_blanks >= static_cast<int>(sizeof "-2147483648" - 1), "every int fits the field");
inline constexpr std::size_t room_for_field = most_blanks + 1;

inline bool has_room_for_field(std::size_t used, int width)
{
    return width <= most_blanks && output_buffer_size - used >= room_for_field;
}

// Puts the field at `field`, which has room for it, and returns its end.
inline char* put_field(char* field, int value, int width)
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

// The number made by the `count` digits at `digits`, 1 to 8 of them. The 8
// bytes from there are put together as one word, the first byte the lowest
// (a load, on a little-endian machine), and worked on side by side in its
// lanes; the bytes past the digits drop out.
inline std::uint64_t value_of_digits(const char* digits, std::size_t count)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(digits[i])} << (8 * i);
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
// white space, then the sign and digits, and the byte that ends them, all
// before `end`, with at most 18 digits, which stay below 10^18 and need no
// clamp. Stores the number and returns where it ends; otherwise returns
// nullptr and stores nothing. The byte at `end` is a zero, which neither
// white space nor a number goes on through: the scans need no bounds check.
inline const char* scan_int(const char* next, const char* end, int& value)
{
    while (is_space(*next))
        ++next;
    const bool negative = *next == '-';
    if (negative || *next == '+')
        ++next;
    const char* const digits = next;
    while (is_digit(*next))
        ++next;
    const auto count = static_cast<std::size_t>(next - digits);
    constexpr std::size_t most_digits = 18;
    if (count == 0 || next == end || count > most_digits)
        return nullptr;

    // 8 digits at a time, the first group the short one. The last load
    // starts at most 1 byte before `next`, itself before `end`.
    std::uint64_t magnitude = 0;
    std::size_t group = (count - 1) % 8 + 1;
    for (const char* at = digits; at < next; at += group, group = 8)
        magnitude = magnitude * powers_of_ten[group] + value_of_digits(at, group);
    const std::uint64_t number = negative ? 0 - magnitude : magnitude;
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    return next;
}

inline bool read_int_in_buffer(Input& in, int& value)
{
    const char* const data = in.data.get();
    const char* const after = scan_int(data + in.next, data + in.end, value);
    if (after == nullptr)
        return false;
    in.next = static_cast<std::size_t>(after - data);
    return true;
}

}  // namespace shortcut

inline void write_char(Output& out, char c)
{
    if (out.used == output_buffer_size)
        flush(out);
    out.data[out.used++] = c;
}

inline void write_int_padded(Output& out, int value, int width)
{
    if (!shortcut::has_room_for_field(out.used, width)) {
        plain::write_int_padded(out, value, width);
        return;
    }
    char* const data = out.data;
    out.used = static_cast<std::size_t>(shortcut::put_field(data + out.used, value, width) - data);
}

inline void write_int(Output& out, int value)
{
    write_int_padded(out, value, 0);
}

inline void write_ints(Output& out, std::span<const int> values, int width, char after)
{
    // The position stays in a local for the whole run. Kept in `out`, it
    // would be stored and loaded again for every value, since a byte put in
    // the buffer could be part of it as far as the compiler knows.
    char* const data = out.data;
    std::size_t used = out.used;
    for (const int value : values) {
        if (shortcut::has_room_for_field(used, width)) {
            char* const end = shortcut::put_field(data + used, value, width);
            *end = after;
            used = static_cast<std::size_t>(end - data) + 1;
        } else {
            out.used = used;
            plain::write_int_padded(out, value, width);
            write_char(out, after);
            used = out.used;
        }
    }
    out.used = used;
}

inline bool read_int(Input& in, int& value)
{
    return shortcut::read_int_in_buffer(in, value) || plain::read_int(in, value);
}

inline std::size_t read_ints(Input& in, std::span<int> values)
{
    std::size_t done = 0;
    while (done < values.size()) {
        // The numbers the buffer holds whole, with the position in a local,
        // as in write_ints; then one number the plain way, which refills.
        const char* const data = in.data.get();
        const char* next = data + in.next;
        const char* const end = data + in.end;
        while (done < values.size()) {
            const char* const after = shortcut::scan_int(next, end, values[done]);
            if (after == nullptr)
                break;
            next = after;
            ++done;
        }
        in.next = static_cast<std::size_t>(next - data);
        if (done == values.size() || !plain::read_int(in, values[done]))
            break;
        ++done;
    }
    return done;
}

namespace detail {

inline void write_part(Output& out, std::string_view text)
{
    write_text(out, text);
}

inline void write_part(Output& out, int number)
{
    write_int(out, number);
}

}  // namespace detail

template <typename... Parts>
[[noreturn]] void fail(const Parts&... message)
{
    (detail::write_part(console_out, message), ...);
    std::exit(finish(false));
}

}  // namespace text_io
