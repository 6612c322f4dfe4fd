// Where the tests' runs find what they start: the programs and support
// files of this build tree (or of its cross build), the emulator that runs
// them, and the scratch root of this build tree's own.
#include <sstream>

#include "programs.hpp"

harness::Settings harness::this_programs_settings()
{
    Settings settings{
        .programs = PROGRAM_DIR, .support = SUPPORT_DIR, .scratch_root_name = SCRATCH_ROOT_NAME};
    std::istringstream words(PROGRAM_LAUNCHER);
    for (std::string word; words >> word;)
        settings.launcher.push_back(word);
    return settings;
}
