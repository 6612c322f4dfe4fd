// sillabix: a character array is the program's own copy of a literal and
// may be changed; a pointer to a literal may only be read.
#include <memory>
#include <new>

#include "text_io.hpp"

using text_io::console_out;
using text_io::write_char;
using text_io::write_text;

// Gives back a cell that ::operator new handed out.
struct CellRelease {
    void operator()(int* cell) const
    {
        ::operator delete(cell);
    }
};

int main()
{
    char s1[] = "abcd";       // 5 bytes: a copy of the literal, ours to change
    const char* s2 = "efgh";  // the literal itself: read only

    write_text(console_out, "vettore s1 = ");
    write_text(console_out, s1);
    write_text(console_out, "\nvettore s2 = ");
    write_text(console_out, s2);
    write_text(console_out, "\n");

    const char carattere = s1[2];
    write_text(console_out, "carattere 2 di s1 = ");
    write_char(console_out, carattere);
    write_text(console_out, "\nSostituisco il carattere 0 di s1 con il carattere 2 di s1\n");

    s1[0] = carattere;  // only this byte changes: s1 is now "cbcd"
    write_text(console_out, "carattere 0 di s1 = ");
    write_char(console_out, s1[0]);
    write_text(console_out, "\ncarattere 0 di s2 = ");
    write_char(console_out, s2[0]);
    write_text(console_out, "\ncarattere 3 di s2 = ");
    write_char(console_out, s2[3]);
    write_text(console_out, "\n");

    // The cell comes from ::operator new called by name: a compiler may
    // leave out a new-expression whose cell never escapes (Clang does), and
    // then the failure handled here could never happen.
    std::unique_ptr<int, CellRelease> pippo;
    try {
        pippo.reset(static_cast<int*>(::operator new(sizeof(int))));
    } catch (const std::bad_alloc&) {
        text_io::fail("Errore: memoria insufficiente per pippo.\n");
    }
    *pippo = 7;
    write_text(console_out, "ecco pippo: ");
    text_io::write_int(console_out, *pippo);
    write_text(console_out, " \nEsco");

    pippo.reset();  // given back, so that leak checkers stay quiet
    return text_io::finish(true);
}
