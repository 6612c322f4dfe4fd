// A CSV file read back as a spreadsheet reads it, strictly by RFC 4180,
// and its text checked to be UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace csv_reader {

// The records of the text, or nothing where it breaks the format: records
// end with CRLF, a field is quoted or holds no quote, comma, CR or LF, and
// no record is left open.
std::optional<std::vector<std::vector<std::string>>> read_csv(const std::string& text);

bool valid_utf8(const std::string& text);

}  // namespace csv_reader
