/*
 * Asks for an age and then a name on the console and echoes both, with no explicit flush before
 * either wait, so a prompt's timely appearance rests on console_in.tie.
 */
#include <cstring>

#include "text_io.hpp"

using namespace text_io;

int main(int argc, char** argv)
{
    const bool late_prompt = argc > 1 && std::strcmp(argv[1], "--late-prompt") == 0;
    if (late_prompt)
        console_in.tie = nullptr;  // the prompt stays in the buffer while we wait

    write_text(console_out, "Quanti anni hai? ");
    int years = 0;
    if (!read_int(console_in, years)) {
        write_text(console_out, "\nNessun numero.\n");
        // Having no number still exits with 0; only a failed close_output gives 1.
        return close_output(console_out) ? 0 : 1;
    }
    write_text(console_out, "\nHai ");
    write_int(console_out, years);
    write_text(console_out, " anni. Come ti chiami? ");
    std::string_view name_so_far;
    char name[64];
    std::size_t length = 0;
    while (is_space(peek_byte(console_in)))
        read_byte(console_in);
    // Testing length first means a 64-byte name ends without another peek, which could wait for
    // input.
    while (length < sizeof name && peek_byte(console_in) != end_of_input && !is_space(peek_byte(console_in)))
        name[length++] = static_cast<char>(read_byte(console_in));
    name_so_far = std::string_view(name, length);
    write_text(console_out, "\nCiao ");
    write_text(console_out, name_so_far);
    write_text(console_out, ".\n");
    return close_output(console_out) ? 0 : 1;
}
