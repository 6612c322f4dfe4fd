// The folders of a run: the one it works in, given or fresh, what it left
// there read back, the files a test prepares, and the scratch root that
// root's runs as another user can reach.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "record.hpp"
#include "unavailable.hpp"

namespace harness {

// A fresh folder of the test's own, removed with all it holds, even what
// was made read-only, when it goes.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// A run's working folder: the one given, or a fresh one removed when the
// run is over.
struct WorkingFolder {
    std::optional<ScratchFolder> fresh;
    std::filesystem::path path;
    explicit WorkingFolder(const std::filesystem::path& given);
};

// A file of the test's own, written into `folder` before a run, with the
// permissions given: for a file that may be read and not written, or not
// read at all. A run in that folder is given it.
std::filesystem::path prepared_file(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& bytes, std::filesystem::perms permissions);
constexpr std::filesystem::perms readable_by_all = std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read;

// A file made with its folders, or an error that names it.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Every regular file that a run left in `folder`, by its path from there,
// read back whole (what the run left closed to its owner too) up to a cap
// far above any case's; a file cut there is said in `conditions`. A file or
// folder that cannot be read back is an error that names it.
std::map<std::string, std::string> files_in(const std::filesystem::path& folder,
                                            grading::Conditions& conditions);

// What a run in a folder the test shares between runs was given besides:
// the files the test prepared there, and the runs before it, which must be
// repeated first to repeat it by hand.
void add_what_the_folder_holds(grading::Given& given, const std::filesystem::path& shared);

// A file outside the working folder for what a helper reports of the run
// (the peak memory, the faults injected), removed when the run is over.
struct ReportFile {
    std::string path;
    ReportFile();
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    std::string text() const;
};

// A folder of the suite's own in the system's /tmp (P_tmpdir), mode 0711,
// that the unprivileged user can reach wherever the build tree is: as root,
// every ScratchFolder is made in it, and the copies of what an unprivileged
// run starts. Made on first use; the test fixtures remove it before the
// tests and after them. Throws, saying why, where it cannot be made.
std::filesystem::path reachable_scratch_root();
// Why it cannot be had here, or nothing.
const Unavailable& scratch_root_unavailable();

}  // namespace harness
