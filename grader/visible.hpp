// Bytes as a learner can read them: every blank, tab, carriage return and
// line end shown, control bytes and bytes that are not UTF-8 as \xNN, and
// where two outputs first part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grader {

// UTF-8 marks (· for a blank, ↵ for a line end...) or, for a terminal or
// file that is not UTF-8, plain ASCII ones.
enum class Alphabet { utf8, ascii };

// One line of output, its line end included when it has one, made visible.
// A line without a line end is the last one, and shows that it has none.
std::string visible_line(std::string_view line, Alphabet alphabet);
// Any bytes, on one line: for arguments, file names and the like.
std::string visible_text(std::string_view bytes, Alphabet alphabet);
// The legend of the marks, one line.
std::string legend(Alphabet alphabet);

// The length of the UTF-8 sequence at `at`, or 0 where the bytes there are
// not UTF-8 (nor a C1 control, which would move a terminal's cursor).
std::size_t utf8_length(std::string_view bytes, std::size_t at);

// Where two outputs first differ.
struct FirstDifference {
    std::size_t offset = 0;          // of the first byte that differs (or where one side ends)
    std::size_t line = 1;            // counted from 1
    std::size_t column = 1;          // in bytes, counted from 1
    std::string_view expected_line;  // the whole line of each side holding it
    std::string_view actual_line;
};
FirstDifference first_difference(std::string_view expected, std::string_view actual);

// The two lines made visible, whole or as a window around their difference
// marked where it is cut, and where the second first differs: the columns
// before it on a terminal, and the characters before it.
struct CaretLines {
    std::string expected;
    std::string actual;
    std::size_t caret = 0;
    std::size_t characters_before = 0;
};
CaretLines caret_lines(const FirstDifference& difference, Alphabet alphabet);

// The two lines one above the other, the second followed by a caret under
// the first mark that differs. Each starts with `indent`, then its tag
// ("atteso:   " / "ricevuto: "). A line too long to read is shown as a window
// around its difference, marked where it is cut.
std::string lines_with_caret(const FirstDifference& difference, Alphabet alphabet, const std::string& indent);

// What the bytes say went wrong, in a few words, or "" when they say
// nothing simple: the blank before the line end missing or added, a
// carriage return before every line end, one line end more or less at the
// end, the output cut after N bytes.
std::string diagnosis(std::string_view expected, std::string_view actual);

}  // namespace grader
