// How the report shows two outputs that differ: where, the two lines one
// above the other with a caret, and what the bytes say went wrong.
#include <gtest/gtest.h>

#include "table.hpp"
#include "visible.hpp"

namespace {

using grader::Alphabet;

struct Row {
    std::string name;
    std::string expected;
    std::string actual;
    // Bytes that agree before the difference, counted from 0.
    std::size_t offset;
    std::size_t line;
    // Counted from 1 in bytes, not in shown columns: TenKilobyteLine has column 5001 while its
    // caret stands at 41.
    std::size_t column;
    std::string shown;  // the two lines and the caret, as the report shows them
    // Empty when the two outputs fit none of the patterns that diagnosis knows.
    std::string diagnosis;
};

// The column is counted from 0 after the tag, whose ten letters are added here, so caret_at(4)
// puts 14 blanks before the caret. The tag must stay the same as the one lines_with_caret writes.
std::string caret_at(std::size_t column)
{
    return std::string(std::string("ricevuto: ").size() + column, ' ') + "^\n";
}

std::string lines_of(const std::string& count_from, std::size_t lines)
{
    std::string text;
    for (std::size_t i = 1; i <= lines; ++i)
        text += count_from + std::to_string(i) + "\n";
    return text;
}

// The line is counted from 1, and the text must hold it with its line end, since the searches are
// not checked. The line end itself stays, so the lines after it keep their numbers.
std::string with_line_changed(std::string text, std::size_t line, const std::string& to)
{
    std::size_t start = 0;
    for (std::size_t i = 1; i < line; ++i)
        start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, to);
}

const std::string long_line = std::string(10000, 'x') + "\n";
// As many letters as the context that visible.cpp keeps on each side of a difference; the two
// change together.
const std::string window = std::string(40, 'x');

const std::vector<Row> rows = {
    {"MissingFinalLineEnd", "Esco\n", "Esco", 4, 1, 5,
     "atteso:   Esco↵\n"
     "ricevuto: Esco∅\n" +
         caret_at(4),
     "manca la fine riga finale"},
    {"TrailingBlank", "Scelta: \nfatto\n", "Scelta:\nfatto\n", 7, 1, 8,
     "atteso:   Scelta:·↵\n"
     "ricevuto: Scelta:↵\n" +
         caret_at(7),
     "manca lo spazio prima della fine riga (dalla riga 1)"},
    {"BlankAdded", "uno\ndue\n", "uno\ndue \n", 7, 2, 4,
     "atteso:   due↵\n"
     "ricevuto: due·↵\n" +
         caret_at(3),
     "c'è uno spazio in più prima della fine riga (dalla riga 2)"},
    {"CarriageReturnBeforeEveryLineEnd", "uno\ndue\n", "uno\r\ndue\r\n", 3, 1, 4,
     "atteso:   uno↵\n"
     "ricevuto: uno␍↵\n" +
         caret_at(3),
     "c'è un ritorno a capo (CR) prima di ogni fine riga: fine riga alla Windows"},
    {"TabAgainstBlanks", "a  b\n", "a\tb\n", 1, 1, 2,
     "atteso:   a··b↵\n"
     "ricevuto: a→b↵\n" +
         caret_at(1),
     ""},
    {"LetterAgainstALoneByte", "perch\xc3\xa8 no\n", "perch\xe8 no\n", 5, 1, 6,
     "atteso:   perchè·no↵\n"
     "ricevuto: perch\\xe8·no↵\n" +
         caret_at(5),
     ""},
    {"NulByte", "ab\n", std::string("a\0b\n", 4), 1, 1, 2,
     "atteso:   ab↵\n"
     "ricevuto: a\\x00b↵\n" +
         caret_at(1),
     ""},
    {"EmptyOutput", "Ciao\n", "", 0, 1, 1,
     "atteso:   Ciao↵\n"
     "ricevuto: ∅\n" +
         caret_at(0),
     "non ha scritto niente"},
    {"OneLineEndMore", "Ciao\n", "Ciao\n\n", 5, 2, 1,
     "atteso:   ∅\n"
     "ricevuto: ↵\n" +
         caret_at(0),
     "una fine riga in più alla fine"},
    {"CutShort", "uno\ndue\ntre\n", "uno\ndu", 6, 2, 3,
     "atteso:   due↵\n"
     "ricevuto: du∅\n" +
         caret_at(2),
     "l'uscita si interrompe dopo 6 byte"},
    // The blank that is missing is the last byte: it shows all the same.
    {"BlankThatEndsTheOutput",
     "Digitare il numero di elementi da generare: ", "Digitare il numero di elementi da generare:", 43, 1, 44,
     "atteso:   Digitare·il·numero·di·elementi·da·generare:·∅\n"
     "ricevuto: Digitare·il·numero·di·elementi·da·generare:∅\n" +
         caret_at(43),
     "l'uscita si interrompe dopo 43 byte"},
    {"LetterThatEndsTheOutput", "perch\xc3\xa8\n", "perch\xc3\xa8", 7, 1, 8,
     "atteso:   perchè↵\n"
     "ricevuto: perchè∅\n" +
         caret_at(6),
     "manca la fine riga finale"},
    // The program's own marks are its bytes, never the marks they look like.
    {"CarriageReturnMarkOfTheProgram", "fine\r\n", "fine\xe2\x90\x8d\n", 4, 1, 5,
     "atteso:   fine␍↵\n"
     "ricevuto: fine\\xe2\\x90\\x8d↵\n" +
         caret_at(4),
     ""},
    // A control character of UTF-8 moves the terminal as a byte of control would.
    {"NextLineInPlaceOfABlank", "a b\n", std::string("a\xc2\x85") + "b\n", 1, 1, 2,
     "atteso:   a·b↵\n"
     "ricevuto: a\\xc2\\x85b↵\n" +
         caret_at(1),
     ""},
    {"DifferenceAtLine50000", lines_of("riga ", 60000),
     with_line_changed(lines_of("riga ", 60000), 50000, "riga 5000O"), lines_of("riga ", 49999).size() + 9,
     50000, 10,
     "atteso:   riga·50000↵\n"
     "ricevuto: riga·5000O↵\n" +
         caret_at(9),
     ""},
    {"TenKilobyteLine", long_line, std::string(long_line).replace(5000, 1, "y"), 5000, 1, 5001,
     "atteso:   …" + window + window + "…\n" + "ricevuto: …" + window + "y" + window.substr(1) + "…\n" +
         caret_at(41),
     ""},
};

class Renderer : public ::testing::TestWithParam<Row> {};

TEST_P(Renderer, ShowsWhereAndHowTheOutputsDiffer)
{
    const Row& row = GetParam();
    const grader::FirstDifference at = grader::first_difference(row.expected, row.actual);
    EXPECT_EQ(at.offset, row.offset);
    EXPECT_EQ(at.line, row.line);
    EXPECT_EQ(at.column, row.column);
    EXPECT_EQ(grader::lines_with_caret(at, Alphabet::utf8, ""), row.shown);
    EXPECT_EQ(grader::diagnosis(row.expected, row.actual), row.diagnosis);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Renderer, ::testing::ValuesIn(rows), harness::row_name);

// Without UTF-8, every mark is ASCII and every byte that is not is \xNN;
// a byte of the text that reads as a mark is \xNN too.
TEST(RendererInAscii, ShowsEveryByteInAscii)
{
    EXPECT_EQ(grader::visible_line("perch\xc3\xa8 s\xc3\xac_$\t\r\n", Alphabet::ascii),
              "perch\\xc3\\xa8_s\\xc3\\xac\\x5f\\x24\\t\\r$");
    EXPECT_EQ(grader::visible_line("fine", Alphabet::ascii), "fine<EOF>");
    // The text holds marks of its own, so they come out as bytes; the last mark is the real one,
    // for the line end that is not there.
    EXPECT_EQ(grader::visible_line("a·b↵", Alphabet::utf8), "a\\xc2\\xb7b\\xe2\\x86\\xb5∅");
    // The backslash is doubled, so these four letters cannot be read as the escape of one byte.
    EXPECT_EQ(grader::visible_line("\\x41\n", Alphabet::utf8), "\\\\x41↵");
}

}  // namespace
