// The files the programs create get the mode that "w" gives a new file:
// 0666 less the umask.
#include <filesystem>

#include <sys/stat.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;

// One run of a program that leaves a new file behind, with what it needs to get there.
struct Creation {
    const char* name;
    std::string executable;
    std::vector<std::string> args;
    std::string input;
    std::map<std::string, std::string> files;
    // Must not also be in `files`: opening an existing file with "w" keeps its old mode, so the
    // umask would go untested.
    std::string created;
};

struct ModeCase {
    std::string name;  // the program and the umask
    Creation creation;
    mode_t mask;
};

class CreatedFile : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CreatedFile, HasTheModeLessTheUmask)
{
    const Creation& c = GetParam().creation;
    const mode_t mask = GetParam().mask;
    // Held by the test itself, which needs the path again after the run to look up the file.
    ScratchFolder folder;
    const Outcome result = run(
        c.executable,
        {.args = c.args, .input = c.input, .files = c.files, .folder = folder.path, .file_mode_mask = mask});
    expect_run({}, result);
    // Zeroed so that `actual` is defined even when stat fails.
    struct stat status {};
    const bool created = ::stat((folder.path / c.created).c_str(), &status) == 0;
    // Mask 027 gives 0640, 022 gives 0644 and 0 leaves 0666.
    const unsigned expected = 0666 & ~mask;
    // Drops the file type but keeps the setuid, setgid and sticky bits, so a stray one fails the
    // comparison.
    const unsigned actual = status.st_mode & 07777;
    expect_that(label::file_mode(c.created), created && actual == expected,
                value::of(value::Kind::mode, expected),
                created ? value::of(value::Kind::mode, actual) : value::of(value::Kind::no_file), result);
}

const std::vector<Creation> creations = {
    {"Genvalori", "genvalori.x", {"valori.txt"}, "3\n", {}, "valori.txt"},
    {"Valmedio",
     "valmedio.x",
     {"valori.txt", "media.txt"},
     "3\n",
     {{"valori.txt", "0\n1\n2\n"}},
     "media.txt"},
    {"Anagrafica", "anagrafica.x", {"elenco.txt"}, "Luca\nNeri\n41\nn\n", {}, "elenco.txt"},
};

std::vector<ModeCase> mode_cases()
{
    std::vector<ModeCase> cases;
    for (const Creation& c : creations)
        for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
            char octal[8];
            // Padded to three digits, so mask 0 gives names like GenvaloriUmask000.
            std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(mask));
            cases.push_back({std::string(c.name) + "Umask" + octal, c, mask});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, CreatedFile, ::testing::ValuesIn(mode_cases()), row_name);

}  // namespace
