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
        const ssize_t got = ::read(in.fd, in.data, input_buffer_size);
        if (got > 0) {
            in.next = 0;
            in.end = static_cast<std::size_t>(got);
            in.data[in.end] = '\0';
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        in.at_end = true;
        // A closed standard input holds nothing: that is its end, not a failure.
        in.read_error = got < 0 && errno != EBADF;
        return false;
    }
}

// True when `count` more bytes fit in the buffer, after writing it out if
// needed; false only for more bytes than the whole buffer holds.
bool make_room(Output& out, std::size_t count)
{
    if (count > sizeof out.data - out.used)
        flush(out);
    return count <= sizeof out.data - out.used;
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

// More blanks than the inline case sets at once, or a buffer too full for
// the field: blank by blank, then the digits as a text.
void detail::write_int_padded_slowly(Output& out, int value, int width)
{
    if (width <= most_blanks && make_room(out, room_for_short_field)) {
        write_int_padded(out, value, width);  // there is room now
        return;
    }
    const std::size_t length = decimal_length(value);
    for (std::size_t blanks = width > static_cast<int>(length) ? static_cast<std::size_t>(width) - length : 0;
         blanks > 0; --blanks)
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

bool detail::read_int_slowly(Input& in, int& value)
{
    while (fill(in) && is_space(static_cast<unsigned char>(in.data[in.next])))
        ++in.next;
    if (in.next < in.end && read_int_in_buffer(in, value))
        return true;

    const bool negative = peek_byte(in) == '-';
    if (negative || peek_byte(in) == '+')
        read_byte(in);
    if (!is_digit(static_cast<char>(peek_byte(in))))
        return false;

    // The C library converts the digits with strtol, which clamps at the
    // range of long, and then stores the long into an int.
    constexpr std::uint64_t long_limit = static_cast<std::uint64_t>(LONG_MAX);
    std::uint64_t magnitude = 0;
    bool beyond_long = false;
    while (is_digit(static_cast<char>(peek_byte(in)))) {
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
