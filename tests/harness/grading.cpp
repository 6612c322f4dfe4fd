/*
 * Holds which programs are under test and who receives the checks, and answers from that where a
 * program lies, which words start it and how long it may take. Both are process-wide values behind
 * chosen and recorder; use_programs and set_recorder replace them, and the lookups read them at
 * each call, so they must be set before the runs they are meant for. While no programs are chosen,
 * the lookups give back the built-in paths and limits unchanged.
 */
#include "grading.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include <unistd.h>

#include "checks.hpp"
#include "program_run.hpp"

namespace fs = std::filesystem;

namespace harness::grading {
namespace {

const std::array<std::string, 6> names = {"girandix.x",  "stringa.x",  "anagrafica.x",
                                          "genvalori.x", "valmedio.x", "sillabix.x"};

// A static inside a function is built at the first call, so it can be used even while other global
// objects are still being initialised.
std::optional<ProgramsUnderTest>& chosen()
{
    static std::optional<ProgramsUnderTest> programs;
    return programs;
}

Recorder& recorder()
{
    static Recorder current;
    return current;
}

// A word of a command that names a file in the programs' folder is taken
// from there; any other word (an option, a command found on PATH) stays.
std::string resolved(const fs::path& folder, const std::string& word, bool first)
{
    if (word.empty() || word.front() == '/')
        return word;
    // A first word with a slash is joined to the folder whether or not the file exists; a bare one
    // is left for PATH. Later words are joined only when the file is there: with a folder /p
    // holding run.sh, the words sh and run.sh become sh and /p/run.sh.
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
    // A file that cannot be opened, has fewer than 64 bytes or lacks the ELF mark, as a script
    // does, counts as a command.
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()) || header[0] != 0x7f ||
        header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return ProgramKind::command;
    const bool wide = header[4] == 2;
    const bool big_endian = header[5] == 2;
    // Builds the value in the file's own byte order, whatever the host's: 03 00 00 00 in a
    // little-endian file and 00 00 00 03 in a big-endian one both give 3.
    const auto number = [&](const unsigned char* bytes, int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t{bytes[big_endian ? size - 1 - i : i]} << (8 * i);
        return value;
    };
    const std::uint64_t table = wide ? number(&header[32], 8) : number(&header[28], 4);
    const std::uint64_t entry_size = number(&header[wide ? 54 : 42], 2);
    const std::uint64_t entries = number(&header[wide ? 56 : 44], 2);
    constexpr std::uint64_t interpreter = 3;  // PT_INTERP
    std::array<unsigned char, 4> type{};
    for (std::uint64_t i = 0; i < entries; ++i) {
        // The type is the first four bytes of an entry in both the 32-bit and the 64-bit layout,
        // so the rest is not read.
        file.seekg(static_cast<std::streamoff>(table + i * entry_size));
        if (!file.read(reinterpret_cast<char*>(type.data()), type.size()))
            break;
        if (number(type.data(), 4) == interpreter)
            return ProgramKind::dynamic_native;
    }
    return ProgramKind::static_native;
}

}  // namespace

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
    if (!chosen())
        return ProgramKind::dynamic_native;
    const ProgramsUnderTest& programs = *chosen();
    const auto command = programs.commands.find(name);
    if (command != programs.commands.end()) {
        if (command->second.empty())
            return ProgramKind::missing;
        if (command->second.size() > 1)
            return ProgramKind::command;
        const fs::path first = resolved(programs.folder, command->second.front(), true);
        return first.has_parent_path() ? kind_of_file(first) : ProgramKind::command;
    }
    const fs::path path = programs.folder / name;
    // Tested first, because kind_of_file answers command for a file it cannot open.
    if (::access(path.c_str(), X_OK) != 0)
        return ProgramKind::missing;
    return kind_of_file(path);
}

// Compares with exactly what program gives for each listed name, so another spelling of the same
// path yields an empty string.
std::string program_name(const std::string& executable)
{
    for (const std::string& name : names)
        if (program(name) == executable)
            return name;
    return "";
}

void set_recorder(Recorder recorder_of_checks)
{
    recorder() = std::move(recorder_of_checks);
}

}  // namespace harness::grading

namespace harness {

std::string program_path(std::string_view executable, const std::string& built_in)
{
    const auto& programs = grading::chosen();
    if (!programs)
        return built_in + "/" + std::string(executable);
    return (programs->folder / executable).string();
}

std::vector<std::string> command_words(const std::string& executable)
{
    const auto& programs = grading::chosen();
    if (programs) {
        const std::string name = grading::program_name(executable);
        const auto command = programs->commands.find(name);
        if (!name.empty() && command != programs->commands.end() && !command->second.empty()) {
            // This list is empty only while the first word is handled, which is what tells
            // resolved how to treat it.
            std::vector<std::string> words;
            for (const std::string& word : command->second)
                words.push_back(grading::resolved(programs->folder, word, words.empty()));
            return words;
        }
    }
    return {executable};
}

std::string support_path(const std::string& built_in)
{
    const auto& programs = grading::chosen();
    return programs && !programs->support.empty() ? programs->support.string() : built_in;
}

std::chrono::milliseconds time_limit(std::chrono::milliseconds limit)
{
    const auto& programs = grading::chosen();
    if (!programs || programs->time_scale == 1.0)
        return limit;
    // The cast drops the fraction: 333 ms scaled by 0.5 gives 166 ms.
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(limit.count()) * programs->time_scale));
}

bool keeping_folders()
{
    const auto& programs = grading::chosen();
    return programs && programs->keep_folders;
}

void record(grading::Check check)
{
    if (!grading::recorder())
        return;
    // Outside a running test there is no test info, and the name stays as the caller left it.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info(); test != nullptr)
        check.test = std::string(test->test_suite_name()) + "." + test->name();
    grading::recorder()(check);
}

bool recording()
{
    return static_cast<bool>(grading::recorder());
}

void refuse_a_missing_program(const std::string& executable)
{
    if (!grading::chosen())
        return;
    const std::string name = grading::program_name(executable);
    if (name.empty() || grading::program_kind(name) != grading::ProgramKind::missing)
        return;
    // Recorded before the throw, so that a recorder still learns that the program's cases were not
    // run.
    record({.label = "program",
            .bytes = false,
            .expected = name,
            .actual = "mancante",
            .not_run = true,
            .given = grading::Given{.program = name}});
    throw std::runtime_error(name + " is missing: its cases are not run");
}

}  // namespace harness
