// The class's page in a real browser, as a teacher opens it: the page of
// the class of five, loaded from a file with a cell's anchor, shows the
// opened cell and no other, the caret under the difference, the program's
// markup as text, no script run and no console message; the page no wider
// than a phone. Its screenshots, at a desktop's width and a phone's, stay
// in the build tree.
#include <fstream>

#include "class_of_five.hpp"
#include "page_in_chromium.hpp"

namespace {

using namespace page_in_chromium;

// The page of the class of five, written for each test: they may run side by side.
class ClassPageInChromium : public PageInChromium {
protected:
    void SetUp() override
    {
        PageInChromium::SetUp();
        if (IsSkipped())
            return;
        fs::create_directories(CLASS_PAGE_DIR);
        page_file_ = fs::path(CLASS_PAGE_DIR) / (test_name() + ".html");
        std::ofstream file(page_file_, std::ios::binary);
        file << grader::class_page(class_of_five::table());
        file.close();
        ASSERT_TRUE(file) << "cannot write " << page_file_;
    }

    bool open(const Screen& screen, const std::string& anchor)
    {
        return PageInChromium::open(page_file_, screen, anchor, CLASS_PAGE_DIR);
    }

    fs::path page_file_;
};

const std::string hostile_anchor =
    grader::cell_anchor(class_of_five::hostile_learner, class_of_five::hostile_program);

TEST_F(ClassPageInChromium, ShowsTheCellItsAnchorOpensAndRunsNothingOfThePrograms)
{
    if (!open(desktop, hostile_anchor))
        return;
    EXPECT_EQ(evaluate("document.querySelectorAll('table tbody tr').length"), "5");
    EXPECT_EQ(evaluate("document.scripts.length"), "0");
    // The opened cell, and no other, is laid out, in view.
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('" + hostile_anchor + "')).display"),
              "block");
    EXPECT_EQ(
        evaluate("[...document.querySelectorAll('section.cell')].filter(s => s.offsetHeight > 0).length"),
        "1");
    EXPECT_EQ(evaluate("(r => r.top > -1 && r.top < innerHeight)(document.getElementById('" + hostile_anchor +
                       "').getBoundingClientRect())"),
              "true");
    // The difference with its marks, and the program's markup as text.
    EXPECT_EQ(shows_text("ricevuto: ecco·pippo:·7↵"), "true");
    EXPECT_EQ(shows_text("diagnosi: manca lo spazio prima della fine riga (dalla riga 8)"), "true");
    EXPECT_EQ(shows_text("ricevuto: <script>alert(1)</script></td>\\x00\\xff↵"), "true");
    EXPECT_EQ(shows_text("82 casi richiesti superati"), "false");  // another learner's cell, closed
    // The caret under the received line's first differing mark.
    EXPECT_EQ(evaluate("(p => Math.abs(p.querySelectorAll('mark')[1].getBoundingClientRect().left - "
                       "p.querySelector('.caret').getBoundingClientRect().left) < 0.5)"
                       "(document.querySelector('#" +
                       hostile_anchor + " pre.lines'))"),
              "true");
    screenshot(desktop);
    expect_a_silent_console();
}

// On a phone the page keeps to the screen's width: the table scrolls
// within its own box, the opened cell's lines within theirs. Anything
// wider would widen the page's viewport past the phone's 390 pixels.
TEST_F(ClassPageInChromium, KeepsToAPhonesWidth)
{
    if (!open(phone, grader::cell_anchor(4, 1)))
        return;
    EXPECT_EQ(evaluate("document.documentElement.scrollWidth <= innerWidth"), "true");
    EXPECT_EQ(evaluate("innerWidth"), "390");
    EXPECT_EQ(shows_text("ricevuto: Campo·1:→uno␍↵"), "true");
    EXPECT_EQ(evaluate("(p => Math.abs(p.querySelectorAll('mark')[1].getBoundingClientRect().left - "
                       "p.querySelector('.caret').getBoundingClientRect().left) < 0.5)"
                       "(document.querySelector('#c4-1 pre.lines'))"),
              "true");
    screenshot(phone);
    expect_a_silent_console();
}

}  // namespace
