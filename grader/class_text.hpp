// Any bytes as text that a UTF-8 file can hold on one line, for the class's
// CSV file and page: what the bytes write in UTF-8 stays as it is; a byte
// that is not UTF-8 (a name in Latin-1), a control byte and a noncharacter
// are written as \xNN, as the report shows them.
#pragma once

#include <string>
#include <string_view>

namespace grader {

std::string as_utf8_text(std::string_view bytes);

}  // namespace grader
