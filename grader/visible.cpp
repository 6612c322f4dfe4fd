/*
 * Makes bytes readable and shows where and how two outputs differ. first_difference finds the
 * place and cuts out the line of each side, caret_lines turns both lines into cells and trims long
 * ones around the first that differs, and lines_with_caret prints them with the caret below.
 * cells_of alone decides how a byte is shown, so visible_line and visible_text follow the same
 * rules. The line and column of a FirstDifference count bytes of the output, while the caret
 * counts characters as shown. diagnosis compares the whole outputs and needs first_difference only
 * for a line number.
 */
#include "visible.hpp"

#include <algorithm>
#include <vector>

namespace grader {

namespace {

// The marks of each alphabet. A byte of the text that would read as one of
// them is written as \xNN instead, so that every mark means one thing.
struct Marks {
    // The initialisers below are positional, so a change in the order of these fields must be made
    // in both sets of marks.
    std::string_view blank, tab, carriage_return, line_end, no_line_end, cut;
};
constexpr Marks utf8_marks{"·", "→", "␍", "↵", "∅", "…"};
constexpr Marks ascii_marks{"_", "\\t", "\\r", "$", "<EOF>", "..."};

const Marks& marks_of(Alphabet alphabet)
{
    return alphabet == Alphabet::utf8 ? utf8_marks : ascii_marks;
}

// The parameter is unsigned so that the shift gives an index from 0 to 15: 0xe8 gives 14 and 8,
// written \xe8.
std::string hex_byte(unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    return std::string{'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
}

}  // namespace

// Returns 2 to 4 for a character that can be shown as it is, and 0 for everything else, ASCII
// included, so callers handle ASCII first. `at` must be inside `bytes`, since the lead byte is
// read unchecked.
std::size_t utf8_length(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    // 0xc0 and 0xc1 could only start overlong forms, and a lead above 0xf4 would pass 0x10ffff, so
    // both fall through to 0, as does a stray continuation byte.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the bytes is not one: its bytes are shown one by one.
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for c3 a8, 0x03 shifted by six and joined with
        // 0x28 gives 0xe8, the letter è.
        point = (point << 6) | (byte(at + i) & 0x3f);
    }
    // Two-byte forms need no test here, because the range of their lead already rules out overlong
    // ones.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xd800 && point <= 0xdfff;
    // The range from 0x80 to 0x9f holds control characters: c2 85 decodes to 0x85 and is refused,
    // so it shows as \xc2\x85.
    if (overlong || surrogate || point > 0x10ffff || (point >= 0x80 && point < 0xa0))
        return 0;
    return length;
}

namespace {

// One mark or character of a line made visible, and how many columns it takes.
struct Cell {
    std::string text;
    std::size_t width = 1;
};

// Counts every byte that is not a UTF-8 continuation byte, so "è" takes 1 column and the escape
// \xe8 takes 4.
std::size_t width_of(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Each cell stands for one character or one byte of the input, however long its text, so a caret
// or a cut never falls inside an escape. With show_end, bytes that lack a final line end get the
// closing mark, and empty input becomes that mark alone.
std::vector<Cell> cells_of(std::string_view bytes, Alphabet alphabet, bool show_end)
{
    const Marks& marks = marks_of(alphabet);
    std::vector<Cell> cells;
    const auto add = [&](std::string text) {
        // The width must be taken before the text is moved into the cell.
        const std::size_t width = width_of(text);
        cells.push_back({std::move(text), width});
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == ' ') {
            add(std::string(marks.blank));
        } else if (byte == '\t') {
            add(std::string(marks.tab));
        } else if (byte == '\r') {
            add(std::string(marks.carriage_return));
        } else if (byte == '\n') {
            add(std::string(marks.line_end));
        } else if (byte == '\\') {
            // Doubled so that a backslash written by the program cannot pass for an escape: the
            // four characters \x41 show as \\x41.
            add("\\\\");
        } else if (byte >= 0x80) {
            // In ASCII the length stays 0, which sends each byte from 0x80 up to the escape below.
            // The empty `character` then equals no mark.
            const std::size_t length = alphabet == Alphabet::utf8 ? utf8_length(bytes, at) : 0;
            const std::string_view character = bytes.substr(at, length);
            const bool is_a_mark = character == utf8_marks.blank || character == utf8_marks.tab ||
                                   character == utf8_marks.carriage_return ||
                                   character == utf8_marks.line_end || character == utf8_marks.no_line_end ||
                                   character == utf8_marks.cut;
            if (length == 0 || is_a_mark) {
                std::string escaped;
                // The minimum of 1 escapes a byte that starts no character; the same minimum below
                // keeps the loop advancing.
                for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
                    escaped += hex_byte(static_cast<unsigned char>(bytes[at + i]));
                add(escaped);
            } else {
                add(std::string(character));
            }
            at += std::max<std::size_t>(length, 1);
            continue;
        } else if (byte < 0x20 || byte == 0x7f ||
                   (alphabet == Alphabet::ascii && (byte == '_' || byte == '$'))) {
            // In the ASCII alphabet _ and $ are marks, so the program's own become \x5f and \x24.
            add(hex_byte(byte));
        } else {
            add(std::string(1, static_cast<char>(byte)));
        }
        ++at;
    }
    if (show_end && !bytes.ends_with('\n'))
        add(std::string(marks.no_line_end));
    return cells;
}

std::string joined(const std::vector<Cell>& cells, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to && i < cells.size(); ++i)
        text += cells[i].text;
    return text;
}

// Lines longer than this many columns are shown as a window around the difference.
constexpr std::size_t widest_line = 100;
// Columns kept on each side of the difference: a window is at most 80 columns wide, plus the cut
// marks.
constexpr std::size_t context = 40;

}  // namespace

std::string visible_line(std::string_view line, Alphabet alphabet)
{
    const std::vector<Cell> cells = cells_of(line, alphabet, true);
    return joined(cells, 0, cells.size());
}

// Adds no mark for a missing line end, so it suits a piece of text as well as a whole output.
std::string visible_text(std::string_view bytes, Alphabet alphabet)
{
    const std::vector<Cell> cells = cells_of(bytes, alphabet, false);
    return joined(cells, 0, cells.size());
}

std::string legend(Alphabet alphabet)
{
    const Marks& m = marks_of(alphabet);
    return std::string(m.blank) + " spazio, " + std::string(m.tab) + " tab, " +
           std::string(m.carriage_return) + " ritorno a capo (CR), " + std::string(m.line_end) +
           " fine riga, " + std::string(m.no_line_end) +
           " fine dell'uscita senza fine riga, \\xNN un byte di controllo o non UTF-8" +
           (alphabet == Alphabet::ascii ? " (qui ogni byte non ASCII)" : "");
}

FirstDifference first_difference(std::string_view expected, std::string_view actual)
{
    FirstDifference difference;
    // Stops at the end of the shorter side, so when one output begins with the other the offset is
    // the shorter length.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    difference.offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    const std::string_view before = expected.substr(0, difference.offset);
    difference.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    difference.column = difference.offset - line_start + 1;
    const auto line_at = [&](std::string_view bytes) {
        // line_start is never past the offset, up to which both sides are equal, so it is a valid
        // position in each. The line keeps its line end, which is shown as a mark.
        const std::size_t end = bytes.find('\n', line_start);
        return bytes.substr(line_start,
                            end == std::string_view::npos ? std::string_view::npos : end + 1 - line_start);
    };
    difference.expected_line = line_at(expected);
    difference.actual_line = line_at(actual);
    return difference;
}

CaretLines caret_lines(const FirstDifference& difference, Alphabet alphabet)
{
    const std::vector<Cell> expected = cells_of(difference.expected_line, alphabet, true);
    const std::vector<Cell> actual = cells_of(difference.actual_line, alphabet, true);
    std::size_t first = 0;
    std::size_t column = 0;
    // Compares whole cells, not bytes: when two letters differ only in their second byte, the
    // caret still stands under the letter.
    while (first < expected.size() && first < actual.size() && expected[first].text == actual[first].text) {
        column += expected[first].width;
        ++first;
    }
    const auto total = [](const std::vector<Cell>& cells) {
        std::size_t width = 0;
        for (const Cell& cell : cells)
            width += cell.width;
        return width;
    };
    const Marks& marks = marks_of(alphabet);
    // The cells shown of each line: all of them, or a window around the first that differs.
    // `before` counts the characters shown ahead of the first cell that differs.
    const auto shown = [&](const std::vector<Cell>& cells, std::size_t& caret, std::size_t& before) {
        const auto characters = [](const std::string& text) {
            return static_cast<std::size_t>(
                std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        };
        // Both lines are measured whichever is being shown, so they are either both whole or both
        // cut, and the difference stays in the same column.
        if (total(expected) <= widest_line && total(actual) <= widest_line) {
            caret = column;
            before = characters(joined(cells, 0, std::min(first, cells.size())));
            return joined(cells, 0, cells.size());
        }
        // Walks left, then right, from the differing cell, taking whole cells while they fit. With
        // first at 5000 in a line of plain letters, from ends at 4960, to at 5040, and the caret
        // at 40 plus 1 for the cut mark.
        std::size_t from = first;
        std::size_t left = 0;
        while (from > 0 && left + cells[from - 1].width <= context)
            left += cells[--from].width;
        std::size_t to = first;
        std::size_t right = 0;
        while (to < cells.size() && right + cells[to].width <= context)
            right += cells[to++].width;
        std::string text;
        caret = left;
        if (from > 0) {
            text += marks.cut;
            caret += width_of(marks.cut);
        }
        before = characters(text + joined(cells, from, std::min(first, cells.size())));
        text += joined(cells, from, to);
        if (to < cells.size())
            text += marks.cut;
        return text;
    };
    CaretLines lines;
    // The cells ahead of the difference are the same in both lines, so both calls give the same
    // caret and the same count; this one is dropped.
    std::size_t expected_before = 0;
    lines.expected = shown(expected, lines.caret, expected_before);
    lines.actual = shown(actual, lines.caret, lines.characters_before);
    return lines;
}

std::string lines_with_caret(const FirstDifference& difference, Alphabet alphabet, const std::string& indent)
{
    const CaretLines lines = caret_lines(difference, alphabet);
    // The two tags must have the same length, since the caret's padding is measured on the second
    // and has to fit both lines.
    const std::string tag_expected = "atteso:   ";
    const std::string tag_actual = "ricevuto: ";
    return indent + tag_expected + lines.expected + "\n" + indent + tag_actual + lines.actual + "\n" +
           indent + std::string(tag_actual.size() + lines.caret, ' ') + "^\n";
}

namespace {

// `from` must not be empty, or the loop would never advance. What is inserted is not searched
// again, which matters when \n becomes \r\n.
std::string replaced(std::string_view bytes, std::string_view from, std::string_view to)
{
    std::string result;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.substr(at).starts_with(from)) {
            result += to;
            at += from.size();
        } else {
            result += bytes[at++];
        }
    }
    return result;
}

// Every line without the blanks before its line end.
std::string without_blanks_before_line_ends(std::string_view bytes)
{
    std::string result;
    for (const char c : bytes) {
        // Only spaces go, and only back to the previous line end. Blanks after the last line end
        // stay, so their loss is reported as a cut-short output instead.
        if (c == '\n')
            while (result.ends_with(' '))
                result.pop_back();
        result += c;
    }
    return result;
}

}  // namespace

// The order of the tests matters: a more specific cause comes before one that would also match. An
// empty output or one without its final line end is also a beginning of the expected one, so both
// are tested before that. An empty result means that no known cause fits.
std::string diagnosis(std::string_view expected, std::string_view actual)
{
    if (expected == actual)
        return "";
    if (actual.empty())
        return "non ha scritto niente";
    // Holds only if every line end gained a CR; a mix of both line ends falls through.
    if (replaced(expected, "\n", "\r\n") == actual)
        return "c'è un ritorno a capo (CR) prima di ogni fine riga: fine riga alla Windows";
    if (std::string(expected) + "\n" == actual)
        return "una fine riga in più alla fine";
    if (expected == std::string(actual) + "\n")
        return "manca la fine riga finale";
    if (without_blanks_before_line_ends(expected) == without_blanks_before_line_ends(actual)) {
        const FirstDifference at = first_difference(expected, actual);
        // The outputs differ only in blanks before line ends, so at the first difference one side
        // has a blank and the other the line end. For "Scelta: \n" against "Scelta:\n" the
        // expected byte at offset 7 is the blank, so it is missing.
        const bool missing = at.offset < expected.size() && expected[at.offset] == ' ';
        return std::string(missing ? "manca lo spazio prima della fine riga"
                                   : "c'è uno spazio in più prima della fine riga") +
               " (dalla riga " + std::to_string(at.line) + ")";
    }
    if (expected.starts_with(actual))
        return "l'uscita si interrompe dopo " + std::to_string(actual.size()) + " byte";
    if (actual.starts_with(expected))
        return std::to_string(actual.size() - expected.size()) + " byte in più dopo la fine attesa";
    return "";
}

}  // namespace grader
