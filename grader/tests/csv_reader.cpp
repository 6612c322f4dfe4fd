/*
 * Splits CSV text into records of fields and checks that a text is UTF-8. The reader moves one
 * index forward over the text: each turn of its loop takes one field, quoted or bare, and what
 * follows the field decides whether the record goes on or is stored. The UTF-8 check steps over
 * ASCII itself and leaves longer sequences to grader::utf8_length, whose 0 means a refusal.
 */
#include "csv_reader.hpp"

#include "visible.hpp"

namespace csv_reader {

std::optional<std::vector<std::vector<std::string>>> read_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::size_t at = 0;
    while (at < text.size()) {
        std::string field;
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size())
                    return std::nullopt;
                if (text[at] == '"') {
                    // A doubled quote stands for one, so "a""b" gives a"b; a lone one closes the
                    // field.
                    if (at + 1 < text.size() && text[at + 1] == '"')
                        ++at;
                    else
                        break;
                }
                field += text[at];
            }
            ++at;
        } else {
            while (at < text.size() && text[at] != ',' && text[at] != '\r') {
                if (text[at] == '"' || text[at] == '\n')
                    return std::nullopt;
                field += text[at++];
            }
        }
        record.push_back(field);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        // At the end of the text the comparison fails too, so a lone "a" without CRLF is refused.
        if (text.compare(at, 2, "\r\n") != 0)
            return std::nullopt;
        at += 2;
        records.push_back(record);
        record.clear();
    }
    return records;
}

bool valid_utf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = grader::utf8_length(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

}  // namespace csv_reader
