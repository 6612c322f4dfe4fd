/*
 * Copies printable ASCII and whole UTF-8 characters through, and spells out the other bytes, in
 * one walk from left to right. as_utf8_text asks utf8_length how long the character at its
 * position is, and noncharacter whether to refuse it. hex_byte then writes the escape of what was
 * refused.
 */
#include "class_text.hpp"

#include <algorithm>

#include "visible.hpp"

namespace grader {

namespace {

std::string hex_byte(unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    return std::string{'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
}

// U+FDD0 to U+FDEF and the last two points of every plane: characters that
// an HTML parser reports as errors.
bool noncharacter(std::string_view character)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    if (character.size() == 3 && byte(0) == 0xef && byte(1) == 0xb7 && byte(2) >= 0x90 && byte(2) <= 0xaf)
        return true;
    if (character.size() == 3 && byte(0) == 0xef && byte(1) == 0xbf && byte(2) >= 0xbe)
        return true;
    // U+1FFFE is f0 9f bf be: the low half of the second byte tells a plane's end.
    return character.size() == 4 && (byte(1) & 0x0f) == 0x0f && byte(2) == 0xbf && byte(3) >= 0xbe;
}

}  // namespace

std::string as_utf8_text(std::string_view bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            text += bytes[at++];
            continue;
        }
        const std::size_t length = byte >= 0x80 ? utf8_length(bytes, at) : 0;
        if (length > 0 && !noncharacter(bytes.substr(at, length))) {
            text += bytes.substr(at, length);
            at += length;
            continue;
        }
        // A refused character is escaped whole, ef bf be as \xef\xbf\xbe; a length of 0 still
        // takes one byte, or the loop would never advance.
        for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
            text += hex_byte(static_cast<unsigned char>(bytes[at + i]));
        at += std::max<std::size_t>(length, 1);
    }
    return text;
}

}  // namespace grader
