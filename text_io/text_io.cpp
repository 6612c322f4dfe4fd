#include "text_io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text_io {

Output console_out{.fd = STDOUT_FILENO};
Input console_in{.fd = STDIN_FILENO, .tie = &console_out};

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
    // Where nobody can see the prompts any more, waiting for their answers
    // would be waiting for nothing.
    if (in.tie != nullptr && !flush(*in.tie) && in.ends_when_tie_fails) {
        in.at_end = true;
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(in.fd, in.data.get(), input_buffer_size);
        if (got > 0) {
            in.next = 0;
            in.end = static_cast<std::size_t>(got);
            in.data[in.end] = '\0';
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        in.at_end = true;
        // A standard input that is not open holds nothing: that is its end,
        // not a failure. One open for writing only fails like any other.
        in.read_error = got < 0 && (errno != EBADF || ::fcntl(in.fd, F_GETFL) != -1);
        return false;
    }
}

bool is_regular_file(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Leaves the offset of a file just past the last byte taken, as the C
// library does at exit, so that the next program reading the same open
// file finds the answers meant for it. A pipe or a terminal can't go back.
void give_back_unread(Input& in)
{
    if (in.next == in.end || !is_regular_file(in.fd))
        return;
    ::lseek(in.fd, -static_cast<off_t>(in.end - in.next), SEEK_CUR);
    in.next = in.end;
}

}  // namespace

void write_text(Output& out, std::string_view text)
{
    if (text.size() > output_buffer_size - out.used)
        flush(out);
    if (text.size() > output_buffer_size) {
        write_all(out, text.data(), text.size());  // more than the buffer holds
        return;
    }
    std::memcpy(out.data + out.used, text.data(), text.size());
    out.used += text.size();
}

bool flush(Output& out)
{
    write_all(out, out.data, out.used);
    out.used = 0;
    return !out.failed;
}

bool create_output(Output& out, const char* path)
{
    out.fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return out.fd >= 0;
}

bool close_output(Output& out)
{
    const bool written = flush(out);
    const bool closed = ::close(out.fd) == 0;
    out.fd = -1;
    return written && closed;
}

bool open_input(Input& in, const char* path)
{
    in.fd = ::open(path, O_RDONLY);
    if (in.fd < 0)
        return false;
    // A folder opens for reading too, but it holds no text to read.
    struct stat status {};
    if (::fstat(in.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close_input(in);
        return false;
    }
    return true;
}

void close_input(Input& in)
{
    ::close(in.fd);
    in.fd = -1;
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

bool plain::read_int(Input& in, int& value)
{
    while (is_space(peek_byte(in)))
        read_byte(in);
    const bool negative = peek_byte(in) == '-';
    if (negative || peek_byte(in) == '+')
        read_byte(in);
    if (!is_digit(peek_byte(in)))
        return false;

    // Every digit is taken; the magnitude stops growing once it is past the
    // range of std::int64_t, which it is then clamped to.
    constexpr std::uint64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t past_range = most + 2;  // beyond both ends of the range
    std::uint64_t magnitude = 0;
    while (is_digit(peek_byte(in))) {
        const auto digit = static_cast<std::uint64_t>(read_byte(in) - '0');
        magnitude = magnitude <= (past_range - digit) / 10 ? magnitude * 10 + digit : past_range;
    }
    if (magnitude > most + (negative ? 1 : 0))
        magnitude = most + (negative ? 1 : 0);
    const std::uint64_t number = negative ? 0 - magnitude : magnitude;
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    return true;
}

void plain::write_int_padded(Output& out, int value, int width)
{
    // The digits from the last one back.
    char digits[10];
    std::size_t count = 0;
    std::uint32_t magnitude = magnitude_of(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const int length = static_cast<int>(count) + (value < 0 ? 1 : 0);
    for (int blanks = width - length; blanks > 0; --blanks)
        write_char(out, ' ');
    if (value < 0)
        write_char(out, '-');
    while (count > 0)
        write_char(out, digits[--count]);
}

int finish(bool completed)
{
    give_back_unread(console_in);
    const bool shown = close_output(console_out);
    return completed && shown ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace text_io
