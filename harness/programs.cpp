/*
 * Holds which programs the harness runs and answers questions about them: the path, the starting
 * words, the kind of executable and the scaled time limit. Two pieces of state feed the answers:
 * the settings, fetched once and then fixed, and an optional choice that use_programs stores.
 * While no choice is stored, queries fall back to the settings, so use_programs has to come before
 * the runs it should affect. A configured command passes through one word resolver, both when it
 * is classified and when it is started, so the two agree on the file meant.
 */
#include "programs.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "record.hpp"

namespace fs = std::filesystem;

namespace harness {
namespace {

std::optional<ProgramsUnderTest>& chosen()
{
    // Being local to the function, this is built on the first call, so it is ready even for a
    // caller that runs during static initialization.
    static std::optional<ProgramsUnderTest> programs;
    return programs;
}

// A word of a command that names a file in the programs' folder is taken
// from there; any other word (an option, a command found on PATH) stays.
std::string resolved(const fs::path& folder, const std::string& word, bool first)
{
    if (word.empty() || word.front() == '/')
        return word;
    // The first word follows the shell's rule: without a slash it is left for PATH, even if the
    // folder holds a file of that name. Later words are joined only if they exist there: with
    // {"python3", "a.py"} and folder /w, python3 stays and a.py becomes /w/a.py if that file
    // exists.
    if (first ? word.find('/') != std::string::npos : fs::exists(folder / word))
        return (folder / word).string();
    return word;
}

// What the header of an executable says: none, a static program or one
// that asks for the dynamic loader (a PT_INTERP entry).
ProgramKind kind_of_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 64> header{};
    // A file that cannot be opened, or is shorter than 64 bytes, also ends here, as a command.
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()) || header[0] != 0x7f ||
        header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return ProgramKind::command;
    const bool wide = header[4] == 2;
    const bool big_endian = header[5] == 2;
    const auto number = [&](const unsigned char* bytes, int size) {
        std::uint64_t value = 0;
        // Builds the value from its lowest byte up, whatever the order in the file: big-endian
        // bytes 00 03 give 3, since i = 0 takes the last byte.
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t{bytes[big_endian ? size - 1 - i : i]} << (8 * i);
        return value;
    };
    // The program header table's offset, entry size and entry count sit at different places in
    // 64-bit and 32-bit headers.
    const std::uint64_t table = wide ? number(&header[32], 8) : number(&header[28], 4);
    const std::uint64_t entry_size = number(&header[wide ? 54 : 42], 2);
    const std::uint64_t entries = number(&header[wide ? 56 : 44], 2);
    constexpr std::uint64_t interpreter = 3;  // PT_INTERP
    std::array<unsigned char, 4> type{};
    for (std::uint64_t i = 0; i < entries; ++i) {
        // The entry's type is its first four bytes in both classes. With a table at 64 and entries
        // of 56 bytes, entry 2 is read at 176.
        file.seekg(static_cast<std::streamoff>(table + i * entry_size));
        if (!file.read(reinterpret_cast<char*>(type.data()), type.size()))
            break;
        if (number(type.data(), 4) == interpreter)
            return ProgramKind::dynamic_native;
    }
    return ProgramKind::static_native;
}

}  // namespace

bool is_program_name(std::string_view name)
{
    return std::find(program_names.begin(), program_names.end(), name) != program_names.end();
}

const Settings& settings()
{
    static const Settings chosen_settings = this_programs_settings();
    return chosen_settings;
}

void use_programs(const ProgramsUnderTest& programs)
{
    chosen() = programs;
}

bool grading_other_programs()
{
    return chosen().has_value();
}

ProgramKind program_kind(const std::string& name)
{
    // The settings' own programs are taken to be dynamic without opening them.
    if (!chosen())
        return ProgramKind::dynamic_native;
    const ProgramsUnderTest& programs = *chosen();
    const auto command = programs.commands.find(name);
    if (command != programs.commands.end()) {
        // An entry with no words marks the program as missing, unlike a name with no entry, which
        // is looked up in the folder below.
        if (command->second.empty())
            return ProgramKind::missing;
        if (command->second.size() > 1)
            return ProgramKind::command;
        const fs::path first = resolved(programs.folder, command->second.front(), true);
        // A bare word left for PATH has no parent path, so there is no file here to inspect.
        return first.has_parent_path() ? kind_of_file(first) : ProgramKind::command;
    }
    const fs::path path = programs.folder / name;
    if (::access(path.c_str(), X_OK) != 0)
        return ProgramKind::missing;
    return kind_of_file(path);
}

std::string program(std::string_view name)
{
    const auto& programs = chosen();
    return ((programs ? programs->folder : settings().programs) / name).string();
}

std::vector<std::string> starting_words(const std::string& started)
{
    if (!is_program_name(started))
        return {started};
    if (const auto& programs = chosen(); programs) {
        const auto command = programs->commands.find(started);
        if (command != programs->commands.end() && !command->second.empty()) {
            std::vector<std::string> words;
            // words.empty() holds only for the first word, which picks the resolver's rule for it.
            for (const std::string& word : command->second)
                words.push_back(resolved(programs->folder, word, words.empty()));
            return words;
        }
    }
    return {program(started)};
}

std::string support_path()
{
    const auto& programs = chosen();
    return (programs && !programs->support.empty() ? programs->support : settings().support).string();
}

std::chrono::milliseconds time_limit(std::chrono::milliseconds limit)
{
    const auto& programs = chosen();
    if (!programs || programs->time_scale == 1.0)
        return limit;
    // The fraction is cut off: 3 ms scaled by 1.5 gives 4 ms.
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(limit.count()) * programs->time_scale));
}

bool keeping_folders()
{
    const auto& programs = chosen();
    return programs && programs->keep_folders;
}

bool through_emulator()
{
    return !settings().launcher.empty();
}

std::size_t program_pointer_bytes()
{
    if (!through_emulator())
        return sizeof(void*);
    // Byte 4 of an ELF header: 1 for a 32-bit program, 2 for a 64-bit one.
    // The cross build is made before the tests, so the program is there.
    std::ifstream file(program("sillabix.x"), std::ios::binary);
    std::array<char, 5> header{};
    if (!file.read(header.data(), header.size()) || std::string_view(header.data(), 4) != "\177ELF")
        throw std::runtime_error("sillabix.x is not an ELF program");
    return header[4] == 1 ? 4 : 8;
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

void refuse_a_missing_program(const std::string& started)
{
    if (!chosen() || !is_program_name(started) || program_kind(started) != ProgramKind::missing)
        return;
    // Recorded before the throw, so the result survives the test being stopped.
    record({.label = label::program,
            .expected = value::with_text(value::Kind::name, started),
            .actual = value::of(value::Kind::missing),
            .not_run = true,
            .given = grading::Given{.program = started}});
    throw std::runtime_error(started + " is missing: its cases are not run");
}

}  // namespace harness
