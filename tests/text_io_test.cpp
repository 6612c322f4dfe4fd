// The number read of text_io against the C library's own "%d": the same
// inputs must give the same results, leave the same bytes unread and fail
// in the same places.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "program_run.hpp"
#include "text_io.hpp"

namespace {

void note(std::string& trace, char what, int value)
{
    trace += what;
    trace += std::to_string(value);
    trace += ' ';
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

std::string trace_with_text_io(const std::string& bytes, const std::string& script)
{
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // Small inputs: the pipe holds them whole.
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    auto in = std::make_unique<text_io::Input>();
    in->fd = ends[0];
    std::string trace;
    for (const char op : script) {
        if (op == 'd') {
            int value = 0;
            if (text_io::read_int(*in, value))
                note(trace, 'd', value);
            else
                trace += "fail ";
        } else {
            note(trace, 'c', text_io::read_byte(*in));
        }
    }
    ::close(ends[0]);
    return trace;
}

void expect_same(const std::string& bytes, const std::string& script)
{
    EXPECT_EQ(trace_with_c_library(bytes, script), trace_with_text_io(bytes, script))
        << "input \"" << harness::escaped(bytes) << "\", script " << script;
}

TEST(ReadInt, ChosenCasesMatchTheCLibrary)
{
    const std::vector<std::string> inputs = {
        "", "   ", "42", "  -17\n", "+5x", "-", "+", "- 5", "-+5", "+-5", "--5", "abc", "12abc",
        "007", "-0", "0x1A", "1e5", "3.7", "\t\v\f\r\n 9", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967296", "4294967297", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
        "18446744073709551617", "99999999999999999999999999", "-99999999999999999999999999",
        "1 2 3", "1\n2\n3\n", "5;6", "\xff" "7", "7\xff", "\x00" "5", "12\x00" "34",
    };
    for (const auto& input : inputs)
        expect_same(input, "dddcccc");
    for (const auto& input : inputs)
        expect_same(input, "cdcdcd");
}

TEST(ReadInt, RandomInputsMatchTheCLibrary)
{
    std::mt19937 random(20261224);
    const std::string alphabet = "0123456789+- \n\t\r\v\fax;";
    const std::vector<std::string> pieces = {"2147483647", "2147483648", "-2147483648",
                                             "9223372036854775807", "9223372036854775808",
                                             "00000000000000000000001", "99999999999999999999"};
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        const int length = std::uniform_int_distribution<int>(0, 24)(random);
        for (int i = 0; i < length; ++i) {
            if (random() % 16 == 0)
                input += pieces[random() % pieces.size()];
            else
                input += alphabet[random() % alphabet.size()];
        }
        std::string script;
        for (int i = 0; i < 8; ++i)
            script += random() % 3 == 0 ? 'c' : 'd';
        expect_same(input, script);
        if (HasFailure())
            return;  // one clear counterexample is enough
    }
}

}  // namespace
