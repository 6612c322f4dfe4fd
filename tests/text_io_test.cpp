// The number read of text_io against the C library's own "%d": the same
// inputs must give the same results, leave the same bytes unread and fail
// in the same places, also when the input arrives in pieces. And the
// writing against the C library's "%d" and "%<width>d".
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace {

void note(std::string& trace, char what, int value)
{
    trace += what;
    trace += std::to_string(value);
    trace += ' ';
}

// A number read: text_io's own, shortcut and all, or the plain one alone.
using IntRead = bool (*)(text_io::Input&, int&);
const IntRead read_int = [](text_io::Input& in, int& value) { return text_io::read_int(in, value); };
const IntRead plain_read_int = text_io::plain::read_int;

std::string trace_of_reads(text_io::Input& in, const std::string& script, IntRead read = read_int)
{
    std::string trace;
    for (const char op : script) {
        if (op == 'd') {
            int value = 0;
            if (read(in, value))
                note(trace, 'd', value);
            else
                trace += "fail ";
        } else {
            note(trace, 'c', text_io::read_byte(in));
        }
    }
    return trace;
}

// One read of the script: 'd' is a number read, 'c' a single byte.
std::string trace_with_c_library(const std::string& bytes, const std::string& script)
{
    std::FILE* file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (bytes.empty())
        file = std::fopen("/dev/null", "r");
    std::string trace;
    for (const char op : script) {
        if (op == 'd') {
            int value = 0;
            const int got = std::fscanf(file, "%d", &value);
            if (got == 1)
                note(trace, 'd', value);
            else
                trace += "fail ";
        } else {
            const int c = std::getc(file);
            note(trace, 'c', c);
        }
    }
    std::fclose(file);
    return trace;
}

// The same reads, with the input arriving in the given pieces: a packet
// socket keeps their bounds, so each read of the input gets exactly one
// piece and a number can be cut between two reads.
std::string trace_with_text_io_in_pieces(const std::vector<std::string>& pieces, const std::string& script,
                                         IntRead read = read_int)
{
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    for (const auto& piece : pieces)  // small inputs: the socket holds them whole
        EXPECT_EQ(::write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    ::close(ends[1]);
    auto in = std::make_unique<text_io::Input>();
    in->fd = ends[0];
    const std::string trace = trace_of_reads(*in, script, read);
    ::close(ends[0]);
    return trace;
}

// The whole input in one piece (none at all when it is empty: an empty
// packet would read as the end of input anyway).
std::string trace_with_text_io(const std::string& bytes, const std::string& script, IntRead read = read_int)
{
    return trace_with_text_io_in_pieces(bytes.empty() ? std::vector<std::string>{} : std::vector{bytes},
                                        script, read);
}

void expect_same(const std::string& bytes, const std::string& script)
{
    EXPECT_EQ(trace_with_c_library(bytes, script), trace_with_text_io(bytes, script))
        << "input \"" << harness::escaped(bytes) << "\", script " << script;
}

// Pieces of `bytes`, cut before each of the given offsets (none is empty:
// an empty packet would read as the end of input).
std::vector<std::string> cut(const std::string& bytes, const std::vector<std::size_t>& cuts)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (const std::size_t at : cuts) {
        if (at > start && at < bytes.size()) {
            pieces.push_back(bytes.substr(start, at - start));
            start = at;
        }
    }
    if (start < bytes.size())
        pieces.push_back(bytes.substr(start));
    return pieces;
}

void expect_same_in_pieces(const std::string& bytes, const std::vector<std::size_t>& cuts,
                           const std::string& script)
{
    const auto pieces = cut(bytes, cuts);
    std::string shown;
    for (const auto& piece : pieces)
        shown.append("[").append(harness::escaped(piece)).append("]");
    EXPECT_EQ(trace_with_c_library(bytes, script), trace_with_text_io_in_pieces(pieces, script))
        << "input in pieces " << shown << ", script " << script;
}

const std::vector<std::string> chosen_inputs = {
    "",
    "   ",
    "42",
    "  -17\n",
    "+5x",
    "-",
    "+",
    "- 5",
    "-+5",
    "+-5",
    "--5",
    "abc",
    "12abc",
    "007",
    "-0",
    "0x1A",
    "1e5",
    "3.7",
    "\t\v\f\r\n 9",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967296",
    "4294967297",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "18446744073709551617",
    "99999999999999999999999999",
    "-99999999999999999999999999",
    "999999999999999999",
    "-999999999999999999",
    "1000000000000000000",
    "0000000000000000000007",
    "1 2 3",
    "1\n2\n3\n",
    "5;6",
    "\xff"
    "7",
    "7\xff",
    "\x00"
    "5",
    "12\x00"
    "34",
    "  -2147483648 2147483647\n-1\n",
    "+\n7",
    "-x",
    " 12 - 5 +6\n",
};

TEST(ReadInt, ChosenCasesMatchTheCLibrary)
{
    for (const auto& input : chosen_inputs)
        expect_same(input, "dddcccc");
    for (const auto& input : chosen_inputs)
        expect_same(input, "cdcdcd");
}

TEST(ReadInt, EveryCutBetweenTwoReadsMatchesTheCLibrary)
{
    for (const auto& input : chosen_inputs) {
        for (std::size_t at = 1; at < input.size(); ++at) {
            expect_same_in_pieces(input, {at}, "dddcccc");
            expect_same_in_pieces(input, {at}, "cdcdcd");
        }
    }
}

// White space and signs ending one piece, the number in the next: the
// read skips what the buffer holds, then goes on in the next one.
TEST(ReadInt, EveryPairOfCutsMatchesTheCLibrary)
{
    const std::vector<std::string> inputs = {" \n\t -12 +7\r\n- 5 \v\f 2147483648x", "   +\n  -0009  12abc",
                                             "\n\n\n123456789012345678901 -3"};
    for (const auto& input : inputs)
        for (std::size_t first = 1; first < input.size(); ++first)
            for (std::size_t second = first + 1; second < input.size(); ++second)
                expect_same_in_pieces(input, {first, second}, "ddddcdd");
}

TEST(ReadInt, OneByteAtATimeMatchesTheCLibrary)
{
    for (const auto& input : chosen_inputs) {
        std::vector<std::size_t> every;
        for (std::size_t at = 1; at < input.size(); ++at)
            every.push_back(at);
        expect_same_in_pieces(input, every, "ddddcd");
    }
}

// Random text of up to `longest` items: single characters that numbers are
// made of or stopped by, and now and then a number at the edge of a range.
std::string random_input(std::mt19937& random, int longest)
{
    const std::string alphabet = "0123456789+- \n\t\r\v\fax;";
    const std::vector<std::string> pieces = {
        "2147483647",           "2147483648",          "-2147483648",
        "9223372036854775807",  "9223372036854775808", "00000000000000000000001",
        "99999999999999999999", "999999999999999999",  "-999999999999999999"};
    std::string input;
    const int length = std::uniform_int_distribution<int>(0, longest)(random);
    for (int i = 0; i < length; ++i) {
        if (random() % 14 == 0)
            input += pieces[random() % pieces.size()];
        else
            input += alphabet[random() % alphabet.size()];
    }
    return input;
}

TEST(ReadInt, RandomInputsInRandomPiecesMatchTheCLibrary)
{
    std::mt19937 random(20261225);
    for (int round = 0; round < 5000; ++round) {
        const std::string input = random_input(random, 40);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 1; at < input.size(); ++at)
            if (random() % 4 == 0)
                cuts.push_back(at);
        std::string script;
        for (int i = 0; i < 10; ++i)
            script += random() % 4 == 0 ? 'c' : 'd';
        expect_same_in_pieces(input, cuts, script);
        if (HasFailure())
            return;  // one clear counterexample is enough
    }
}

// A long input through a pipe, as the programs get it: many buffers'
// worth, so numbers fall across every buffer boundary.
TEST(ReadInt, ALongInputAcrossManyBuffersMatchesTheCLibrary)
{
    std::mt19937 random(20261226);
    std::string input;
    std::string script;
    while (input.size() < 5 * text_io::output_buffer_size) {
        const int value = static_cast<int>(random());
        input += std::to_string(random() % 2 == 0 ? value : -value);
        input += " \n\t"[random() % 3];
        if (random() % 8 == 0)
            input += "  ";
        script += 'd';
    }
    input += "x";
    script += "dcd";
    const std::string expected = trace_with_c_library(input, script);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const std::size_t piece = std::min<std::size_t>(input.size() - done, 1 + random() % 5000);
            done += static_cast<std::size_t>(::write(ends[1], input.data() + done, piece));
        }
        ::close(ends[1]);
    });
    auto in = std::make_unique<text_io::Input>();
    in->fd = ends[0];
    const std::string trace = trace_of_reads(*in, script);
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(expected == trace) << "the traces differ";
}

TEST(ReadInt, RandomInputsMatchTheCLibrary)
{
    std::mt19937 random(20261224);
    for (int round = 0; round < 20000; ++round) {
        const std::string input = random_input(random, 24);
        std::string script;
        for (int i = 0; i < 8; ++i)
            script += random() % 3 == 0 ? 'c' : 'd';
        expect_same(input, script);
        if (HasFailure())
            return;  // one clear counterexample is enough
    }
}

// Runs of digits of every length from every place in an 8-byte word, with
// the bytes that can end them.
TEST(ReadInt, DigitsAcrossAWordMatchTheCLibrary)
{
    const std::string digits = "12345678901234567890123";
    for (std::size_t length = 1; length <= digits.size(); ++length)
        for (const std::string& sign : std::vector<std::string>{"", "-", "+"})
            for (const std::string& ending :
                 std::vector<std::string>{"", " ", "\n7", "x", "\xff", std::string(1, '\0'), "-1"})
                for (std::size_t blanks = 0; blanks < 8; ++blanks)
                    expect_same(std::string(blanks, ' ') + sign + digits.substr(0, length) + ending, "ddc");
}

// The reads of `script` from a file holding `bytes`: every read of the
// input but the last fills the whole buffer, so its end falls at a known
// place.
std::string trace_with_text_io_from_file(const std::string& bytes, const std::string& script,
                                         IntRead read = read_int)
{
    const int fd = ::memfd_create("text_io_test", 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, 0, SEEK_SET);
    auto in = std::make_unique<text_io::Input>();
    in->fd = fd;
    const std::string trace = trace_of_reads(*in, script, read);
    ::close(fd);
    return trace;
}

// Numbers that end a full buffer, or that it cuts, at every place near its end.
TEST(ReadInt, DigitsAcrossTheBufferEndMatchTheCLibrary)
{
    const std::string number = "-12345678901234567890";
    for (std::size_t before_end = 0; before_end <= number.size(); ++before_end) {
        for (const std::string& rest : std::vector<std::string>{"", "9", "987654321", " 5", "x"}) {
            std::string input(text_io::input_buffer_size - before_end, ' ');
            input += number.substr(0, before_end) + rest;
            input.replace(0, 2, "1\n");
            const std::string script = "dddc";
            EXPECT_EQ(trace_with_c_library(input, script), trace_with_text_io_from_file(input, script))
                << before_end << " bytes of " << number << " before the end, then \"" << rest << "\"";
        }
    }
}

// read_ints: the values of the reads up to the first failure, then whether
// one failed and the bytes left, as a trace.
std::string trace_of_read_ints(text_io::Input& in, std::size_t count)
{
    std::vector<int> values(count);
    const std::size_t got = text_io::read_ints(in, values);
    std::string trace;
    for (std::size_t i = 0; i < got; ++i)
        note(trace, 'd', values[i]);
    if (got < count)
        trace += "fail ";
    for (int i = 0; i < 3; ++i)
        note(trace, 'c', text_io::read_byte(in));
    return trace;
}

// The same with the C library: "%d" until a read fails or `count` are read.
std::string trace_of_reads_until_failure(const std::string& bytes, std::size_t count)
{
    const std::string all = trace_with_c_library(bytes, std::string(count, 'd'));
    const std::size_t failed = all.find("fail ");
    std::string script(count, 'd');
    if (failed != std::string::npos) {
        // The reads that succeeded, each noted with one blank, and the one that failed.
        const std::string_view before = std::string_view(all).substr(0, failed);
        script.resize(static_cast<std::size_t>(std::count(before.begin(), before.end(), ' ')) + 1);
    }
    return trace_with_c_library(bytes, script + "ccc");
}

TEST(ReadInts, RunsMatchTheCLibrary)
{
    std::mt19937 random(20261228);
    std::vector<std::string> inputs = chosen_inputs;
    for (int round = 0; round < 2000; ++round)
        inputs.push_back(random_input(random, 30));
    for (const auto& input : inputs) {
        for (const std::size_t count : {0, 1, 3, 8}) {
            const std::vector<std::size_t> cuts = {input.size() / 3, input.size() / 2};
            const auto pieces = cut(input, cuts);
            int ends[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
            for (const auto& piece : pieces)
                ASSERT_EQ(::write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
            ::close(ends[1]);
            auto in = std::make_unique<text_io::Input>();
            in->fd = ends[0];
            EXPECT_EQ(trace_of_reads_until_failure(input, count), trace_of_read_ints(*in, count))
                << "input \"" << harness::escaped(input) << "\", " << count << " values";
            ::close(ends[0]);
        }
        if (HasFailure())
            return;  // one clear counterexample is enough
    }
}

// The writing against snprintf, many buffers' worth, so that values fall
// across every buffer boundary; widths from none to wider than the buffer.
struct Written {
    int value;
    int width;         // -1: write_int
    std::string text;  // after the value; a single byte goes by write_char
};

// A padded write: text_io's own, shortcut and all, or the plain one alone.
using PaddedWrite = void (*)(text_io::Output&, int, int);
const PaddedWrite write_int_padded = [](text_io::Output& out, int value, int width) {
    text_io::write_int_padded(out, value, width);
};

std::string written_by_text_io(const std::vector<Written>& items, PaddedWrite write_padded = write_int_padded)
{
    const int fd = ::memfd_create("text_io_test", 0);
    EXPECT_GE(fd, 0);
    auto out = std::make_unique<text_io::Output>();
    out->fd = fd;
    for (const auto& item : items) {
        if (item.width < 0 && write_padded == write_int_padded)
            text_io::write_int(*out, item.value);
        else
            write_padded(*out, item.value, std::max(item.width, 0));
        if (item.text.size() == 1)
            text_io::write_char(*out, item.text[0]);
        else
            text_io::write_text(*out, item.text);
    }
    EXPECT_TRUE(text_io::flush(*out));
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return bytes;
}

std::string written_by_c_library(const std::vector<Written>& items)
{
    std::string bytes;
    std::vector<char> field(2 * text_io::output_buffer_size + 32);
    for (const auto& item : items) {
        if (item.width < 0)
            std::snprintf(field.data(), field.size(), "%d", item.value);
        else
            std::snprintf(field.data(), field.size(), "%*d", item.width, item.value);
        bytes += field.data();
        bytes += item.text;
    }
    return bytes;
}

TEST(Write, NumbersAndTextsMatchTheCLibrary)
{
    std::mt19937 random(20261227);
    const std::vector<int> widths = {-1, 0, 1, 5, 5, 5, 11, 12, 70};
    const std::vector<int> edges = {0, -1, 7, -3, 12345, -12345, 100000, 2147483647, -2147483647 - 1};
    const std::vector<std::string> texts = {" ", "\n", "", "\nInserire elemento [", "] :"};
    std::vector<Written> items;
    for (int i = 0; i < 200000; ++i) {
        const int value =
            i % 5 == 0 ? edges[random() % edges.size()] : static_cast<int>(random()) >> (random() % 32);
        items.push_back({value, widths[random() % widths.size()], texts[random() % texts.size()]});
        if (i % 50000 == 7)
            items.push_back({i, 3, std::string(text_io::output_buffer_size + 5, 'x')});
    }
    const int whole = static_cast<int>(text_io::output_buffer_size);
    items.push_back({42, whole - 1, "\n"});
    items.push_back({-42, whole, "\n"});
    items.push_back({7, whole + 3, std::string(whole, 'y')});
    items.push_back({1, 2, ""});
    EXPECT_TRUE(written_by_c_library(items) == written_by_text_io(items)) << "the bytes differ";
}

// Fields at the edges of the short ones: 4 characters, 8 digits, the widest
// field set at once, each at every place near the end of the buffer; and
// the same values written in runs.
const std::vector<int> short_field_edges = {
    0,     -1,      9,        -9,       999,      -999,      1000,      -1000,      9999,           -9999,
    10000, 9999999, -9999999, 10000000, 99999999, -99999999, 100000000, 2147483647, -2147483647 - 1};
const std::vector<int> short_field_widths = {-1, 0, 1, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17};

TEST(Write, ShortFieldsMatchTheCLibrary)
{
    std::vector<Written> items;
    for (std::size_t shift = 0; shift < 24; ++shift) {
        items.push_back({0, -1, std::string(text_io::output_buffer_size - 17 + shift, 'z')});
        for (const int value : short_field_edges)
            for (const int width : short_field_widths)
                items.push_back({value, width, value % 2 == 0 ? " " : ""});
    }
    EXPECT_TRUE(written_by_c_library(items) == written_by_text_io(items)) << "the bytes differ";
}

TEST(Write, RunsMatchTheCLibrary)
{
    for (const int width : {0, 1, 4, 5, 8, 16, 17}) {
        for (const char after : {' ', '\n'}) {
            // Fields of 5 bytes or more on average: more than the buffer holds.
            std::vector<int> values;
            for (std::size_t i = 0; values.size() < text_io::output_buffer_size / 4; ++i)
                values.push_back(short_field_edges[i % short_field_edges.size()]);
            std::string expected;
            for (const int value : values) {
                char field[32];
                const int length = std::snprintf(field, sizeof field, "%*d%c", width, value, after);
                expected.append(field, static_cast<std::size_t>(length));
            }

            const int fd = ::memfd_create("text_io_test", 0);
            auto out = std::make_unique<text_io::Output>();
            out->fd = fd;
            text_io::write_text(*out, "run:");
            text_io::write_ints(*out, values, width, after);
            EXPECT_TRUE(text_io::flush(*out));
            std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
            EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
            EXPECT_TRUE("run:" + expected == bytes) << "width " << width << ": the bytes differ";
        }
    }
}

// ---------------------------------------------------------------------------
// The shortcuts against the plain conversions, which define what a read
// or a write gives: the same values, the same bytes left, on every pattern
// the shortcuts treat apart.

// Runs of digits of every length from every place in a word, each sign and
// each byte that can end them, as in DigitsAcrossAWordMatchTheCLibrary.
std::vector<std::string> digit_patterns()
{
    const std::string digits = "98765432109876543210987";
    std::vector<std::string> patterns = chosen_inputs;
    for (std::size_t length = 1; length <= digits.size(); ++length)
        for (const std::string& sign : std::vector<std::string>{"", "-", "+"})
            for (const std::string& ending :
                 std::vector<std::string>{"", " ", "\n7", "x", "\xff", std::string(1, '\0'), "-1"})
                for (std::size_t blanks = 0; blanks < 8; ++blanks)
                    patterns.push_back(std::string(blanks, ' ') + sign + digits.substr(0, length) + ending);
    return patterns;
}

TEST(ReadIntShortcut, GivesWhatThePlainReadGives)
{
    // The first read of an Input finds its buffer empty and takes the plain
    // way; after a first number the pattern is in the buffer.
    for (const auto& pattern : digit_patterns()) {
        const std::string input = "0 " + pattern;
        EXPECT_EQ(trace_with_text_io(input, "ddddc", plain_read_int), trace_with_text_io(input, "ddddc"))
            << "input \"" << harness::escaped(input) << "\"";
        for (std::size_t at = 1; at < input.size(); at += 3)
            EXPECT_EQ(trace_with_text_io_in_pieces(cut(input, {at}), "ddc", plain_read_int),
                      trace_with_text_io_in_pieces(cut(input, {at}), "ddc"))
                << "input \"" << harness::escaped(input) << "\" cut at " << at;
        if (HasFailure())
            return;
    }
}

// Numbers that end a full buffer, or that it cuts, at every place near its
// end; and the longest reach of the 8-byte loads: a digit just before the
// byte that ends the buffer, whose load takes the whole margin.
TEST(ReadIntShortcut, GivesWhatThePlainReadGivesAtTheBufferEnd)
{
    const std::string number = "-12345678901234567890";
    for (std::size_t before_end = 0; before_end <= number.size(); ++before_end) {
        for (const std::string& rest : std::vector<std::string>{"", "9", " 5", "x"}) {
            std::string input(text_io::input_buffer_size - before_end, ' ');
            input += number.substr(0, before_end) + rest;
            input.replace(0, 2, "1\n");
            EXPECT_EQ(trace_with_text_io_from_file(input, "dddc", plain_read_int),
                      trace_with_text_io_from_file(input, "dddc"))
                << before_end << " bytes of " << number << " before the end, then \"" << rest << "\"";
        }
    }
    // A first number, which the plain read takes as it fills the buffer,
    // then the one that ends just before the last byte read.
    for (std::size_t length = 1; length <= 18; ++length) {
        std::string input(text_io::input_buffer_size - length - 1, ' ');
        input[0] = '0';
        input += std::string(length, '7') + " ";
        EXPECT_EQ(trace_with_text_io_from_file(input, "ddd", plain_read_int),
                  trace_with_text_io_from_file(input, "ddd"))
            << length << " digits just before the last byte";
    }
}

// The rule for numbers outside the int range, whatever the width of long:
// clamped to the range of std::int64_t, then cut to the low 32 bits. At the
// end of the input, in the middle, in pieces and past 18 digits alike.
TEST(ReadIntRule, OutsideTheIntRangeClampedToSixtyFourBitsThenCut)
{
    const std::vector<std::pair<std::string, int>> rows = {
        {"4294967297", 1},
        {"-4294967297", -1},
        {"8589934592000000002", 2},
        {"9223372036854775807", -1},
        {"9223372036854775808", -1},
        {"99999999999999999999", -1},
        {"-9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"-99999999999999999999", 0},
        {"0000000000000000000000000000004294967298", 2},
        {"18446744073709551617", -1},
    };
    for (const auto& [number, value] : rows) {
        // After a first number, so that the shortcut may take this one.
        std::string expected = "d0 ";
        note(expected, 'd', value);
        const std::string input = "0 " + number;
        for (const IntRead read : {read_int, plain_read_int}) {
            EXPECT_EQ(trace_with_text_io(input, "dd", read), expected) << number << " at the end";
            EXPECT_EQ(trace_with_text_io(input + "\n", "dd", read), expected) << number;
            EXPECT_EQ(trace_with_text_io_in_pieces(cut(input, {input.size() / 2}), "dd", read), expected)
                << number << " in two pieces";
        }
    }
}

TEST(WriteShortcut, GivesWhatThePlainWriteGives)
{
    std::vector<Written> items;
    for (std::size_t shift = 0; shift < 24; ++shift) {
        items.push_back({0, 0, std::string(text_io::output_buffer_size - 17 + shift, 'z')});
        for (const int value : short_field_edges)
            for (int width = 0; width <= 20; ++width)
                items.push_back({value, width, value % 2 == 0 ? " " : ""});
    }
    EXPECT_TRUE(written_by_text_io(items, text_io::plain::write_int_padded) == written_by_text_io(items))
        << "the bytes differ";
}

// A field and the byte after it written up to the last byte of the buffer,
// from every place near its end: the widest field set at once ends there.
TEST(WriteShortcut, RunsFillTheBufferToItsLastByte)
{
    for (std::size_t room = 1; room <= 20; ++room) {
        for (const int width : {15, 16, 17}) {
            const int fd = ::memfd_create("text_io_test", 0);
            auto out = std::make_unique<text_io::Output>();
            out->fd = fd;
            const std::string filler(text_io::output_buffer_size - room, 'z');
            text_io::write_text(*out, filler);
            const std::vector<int> values = {-12345, 7};
            text_io::write_ints(*out, values, width, '\n');
            EXPECT_TRUE(text_io::flush(*out));
            std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
            EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
            char fields[64];
            std::snprintf(fields, sizeof fields, "%*d\n%*d\n", width, -12345, width, 7);
            EXPECT_TRUE(filler + fields == bytes) << room << " bytes of room, width " << width;
        }
    }
}

}  // namespace
