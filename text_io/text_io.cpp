#include "text_io.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace text_io {

Output console_out{.fd = STDOUT_FILENO};
Input console_in{.fd = STDIN_FILENO, .prompts = &console_out};

namespace {

void write_all(Output& out, const char* bytes, std::size_t count)
{
    while (count > 0 && !out.failed) {
        const ssize_t written = ::write(out.fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            out.failed = true;
        } else {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
    }
}

// Makes at least one byte available, unless the input has ended. The
// byte after the last one read is always a zero, which no number or white
// space goes on through, so a scan needs no bounds check of its own.
bool fill(Input& in)
{
    if (in.next < in.end)
        return true;
    if (in.at_end)
        return false;
    if (in.prompts != nullptr)
        flush(*in.prompts);
    for (;;) {
        const ssize_t got = ::read(in.fd, in.data, sizeof in.data - 1);
        if (got > 0) {
            in.next = 0;
            in.end = static_cast<std::size_t>(got);
            in.data[in.end] = '\0';
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        in.at_end = true;
        return false;
    }
}

bool is_digit(int byte)
{
    return byte >= '0' && byte <= '9';
}

// The number of characters of `value` as "%d" writes it.
std::size_t decimal_length(int value)
{
    const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::size_t length = value < 0 ? 2 : 1;
    for (std::uint64_t power = 10; magnitude >= power; power *= 10)
        ++length;
    return length;
}

// "00" "01" ... "99": two digits at a time halve the divisions.
constexpr auto digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes `value` as "%d" writes it, so that it ends just before `end`.
void write_decimal_before(char* end, int value)
{
    auto magnitude = value < 0 ? 0 - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    while (magnitude >= 100) {
        const std::uint32_t pair = magnitude % 100 * 2;
        magnitude /= 100;
        *--end = digit_pairs[pair + 1];
        *--end = digit_pairs[pair];
    }
    if (magnitude >= 10) {
        *--end = digit_pairs[magnitude * 2 + 1];
        *--end = digit_pairs[magnitude * 2];
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    if (value < 0)
        *--end = '-';
}

// True when `count` more bytes fit in the buffer, after writing it out if
// needed; false only for more bytes than the whole buffer holds.
bool make_room(Output& out, std::size_t count)
{
    if (count > sizeof out.data - out.used)
        flush(out);
    return count <= sizeof out.data - out.used;
}

// The common case of a number read, straight from the buffer: the sign and
// digits are there, followed by the byte that ends them, and there are few
// enough digits that a long holds them. Takes the number and returns true;
// otherwise takes nothing and returns false.
bool read_int_in_buffer(Input& in, int& value)
{
    constexpr std::ptrdiff_t safe_digits = 18;  // 10^18 - 1 < LONG_MAX
    const char* next = in.data + in.next;
    const bool negative = *next == '-';
    if (negative || *next == '+')
        ++next;
    const char* const digits = next;
    std::uint64_t magnitude = 0;  // wraps harmlessly on a long run of digits
    while (is_digit(*next))        // stops at the zero after the buffer's bytes
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*next++ - '0');
    const bool cut_by_buffer_end = next == in.data + in.end;
    if (next == digits || cut_by_buffer_end || next - digits > safe_digits)
        return false;
    const std::uint64_t number = negative ? 0 - magnitude : magnitude;
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    in.next = static_cast<std::size_t>(next - in.data);
    return true;
}

}  // namespace

void write_text(Output& out, std::string_view text)
{
    if (make_room(out, text.size())) {
        std::memcpy(out.data + out.used, text.data(), text.size());
        out.used += text.size();
    } else {
        write_all(out, text.data(), text.size());  // too big to be worth copying
    }
}

void write_char(Output& out, char c)
{
    if (out.used == sizeof out.data)
        flush(out);
    out.data[out.used++] = c;
}

void write_int(Output& out, int value)
{
    write_int_padded(out, value, 0);
}

void write_int_padded(Output& out, int value, int width)
{
    const std::size_t length = decimal_length(value);
    std::size_t blanks = width > static_cast<int>(length) ? static_cast<std::size_t>(width) - length : 0;

    // The usual field goes straight into the buffer. The blanks are set
    // with one store of a fixed size; those past the field are overwritten
    // by what comes next.
    constexpr std::size_t most_blanks = 16;
    if (blanks <= most_blanks && make_room(out, most_blanks + length)) {
        char* const field = out.data + out.used;
        std::memset(field, ' ', most_blanks);
        write_decimal_before(field + blanks + length, value);
        out.used += blanks + length;
        return;
    }
    for (; blanks > 0; --blanks)
        write_char(out, ' ');
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    write_text(out, std::string_view(digits, result.ptr));
}

bool flush(Output& out)
{
    write_all(out, out.data, out.used);
    out.used = 0;
    return !out.failed;
}

bool close_output(Output& out)
{
    const bool written = flush(out);
    const bool closed = ::close(out.fd) == 0;
    out.fd = -1;
    return written && closed;
}

int peek_byte(Input& in)
{
    if (!fill(in))
        return end_of_input;
    return static_cast<unsigned char>(in.data[in.next]);
}

int read_byte(Input& in)
{
    const int byte = peek_byte(in);
    if (byte != end_of_input)
        ++in.next;
    return byte;
}

bool is_space(int byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool read_int(Input& in, int& value)
{
    while (fill(in) && is_space(static_cast<unsigned char>(in.data[in.next])))
        ++in.next;
    if (in.next < in.end && read_int_in_buffer(in, value))
        return true;

    // A number cut by the end of the buffer, a long one, or a failure:
    // byte by byte.

    const bool negative = peek_byte(in) == '-';
    if (negative || peek_byte(in) == '+')
        read_byte(in);
    if (!is_digit(peek_byte(in)))
        return false;

    // The C library converts the digits with strtol, which clamps at the
    // range of long, and then stores the long into an int.
    constexpr std::uint64_t long_limit = static_cast<std::uint64_t>(LONG_MAX);
    std::uint64_t magnitude = 0;
    bool beyond_long = false;
    while (is_digit(peek_byte(in))) {
        const int digit = read_byte(in) - '0';
        if (beyond_long)
            continue;
        if (magnitude > (long_limit + 1 - static_cast<std::uint64_t>(digit)) / 10)
            beyond_long = true;  // stop before the magnitude could wrap
        else
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
    }
    long number = 0;
    if (negative)
        number = beyond_long || magnitude > long_limit ? LONG_MIN : -static_cast<long>(magnitude);
    else
        number = beyond_long || magnitude > long_limit ? LONG_MAX : static_cast<long>(magnitude);
    value = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(number)));
    return true;
}

}  // namespace text_io
