// The README's tested blocks name their files in attributes, with \n, \t
// and \r for the bytes an attribute cannot hold.
#pragma once

#include <string>

namespace harness {

inline std::string unescaped_attribute(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char next = text[++i];
        bytes += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return bytes;
}

}  // namespace harness
