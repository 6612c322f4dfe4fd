#include "text_io.hpp"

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

// Makes at least one byte available, unless the input has ended.
bool fill(Input& in)
{
    if (in.next < in.end)
        return true;
    if (in.at_end)
        return false;
    if (in.prompts != nullptr)
        flush(*in.prompts);
    for (;;) {
        const ssize_t got = ::read(in.fd, in.data, sizeof in.data);
        if (got > 0) {
            in.next = 0;
            in.end = static_cast<std::size_t>(got);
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

}  // namespace

void write_text(Output& out, std::string_view text)
{
    if (text.size() > sizeof out.data - out.used) {
        flush(out);
        if (text.size() >= sizeof out.data) {  // too big to be worth copying
            write_all(out, text.data(), text.size());
            return;
        }
    }
    std::memcpy(out.data + out.used, text.data(), text.size());
    out.used += text.size();
}

void write_char(Output& out, char c)
{
    write_text(out, std::string_view(&c, 1));
}

void write_int(Output& out, int value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    write_text(out, std::string_view(digits, result.ptr));
}

void write_int_padded(Output& out, int value, int width)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    for (int blank = length; blank < width; ++blank)
        write_char(out, ' ');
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
    while (is_space(peek_byte(in)))
        read_byte(in);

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
