/*
 * Makes and removes the folders that runs work in, writes and reads back their files, and
 * remembers for the current test what was put in each folder and which runs used it. prepared_file
 * records into that memory and add_what_the_folder_holds copies it into a run's description, so
 * preparing must come before the run is described. Scratch folders go under a root that the
 * unprivileged user can reach when the harness is root and such runs are possible, and under the
 * system's temporary folder otherwise.
 */
#include "folders.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "failed.hpp"
#include "isolation.hpp"
#include "other_user.hpp"
#include "programs.hpp"
#include "scratch_tree.hpp"
#include "unavailable.hpp"

namespace fs = std::filesystem;

namespace harness {
namespace {

// What is read back of a file a run left: far above any case's, so that a
// program that fills its folder does not fill the harness's memory too.
constexpr std::size_t read_back_limit = std::size_t{128} << 20;

// What the current test has made so far: files it prepared in a folder,
// and the runs in each folder.
struct ThisTest {
    std::string name{};
    // The keys are compared as written, not as places on disk: "/tmp/a" and "/tmp/a/" are two
    // entries.
    std::map<fs::path, grading::Given> prepared{};
    std::map<fs::path, std::vector<grading::Given>> runs{};
};

ThisTest& this_test()
{
    static ThisTest current;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "";
    // The first call from another test drops all that the last one left, so references into the
    // maps must not be kept from test to test.
    if (name != current.name)
        current = ThisTest{.name = name};
    return current;
}

fs::path scratch_root_path()
{
    return fs::path(P_tmpdir) / settings().scratch_root_name;
}

// The scratch root made, or why it cannot be. /tmp is open to all and
// sticky, so the root, once ours, stays ours.
Unavailable make_scratch_root()
{
    const std::string tmp = P_tmpdir;
    struct stat status {};
    // The mode must be exactly 01777: a plain 0777 is refused, as other users could then rename or
    // replace the root.
    if (::stat(tmp.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & 07777) != 01777)
        return {grading::Unmet::tmp_not_sticky};
    struct statvfs mount {};
    if (::statvfs(tmp.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0)
        return {grading::Unmet::tmp_noexec};
    const fs::path root = scratch_root_path();
    const Unavailable unusable{grading::Unmet::scratch_root_unusable};
    if (::mkdir(root.c_str(), 0711) != 0 && errno != EEXIST)
        return {unusable.why, "cannot make " + root.string() + ": " + std::strerror(errno)};
    // lstat looks at the name itself, so a link to a folder elsewhere is refused, as is another
    // owner's folder that mkdir met as EEXIST.
    if (::lstat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return {unusable.why, root.string() + " is not a folder of this user's: remove it"};
    // The umask cuts the mode given to mkdir: under 077, 0711 becomes 0700 and other users could
    // not pass through to the folders inside.
    if (::chmod(root.c_str(), 0711) != 0)
        return {unusable.why, "cannot open " + root.string() + " to all: " + std::strerror(errno)};
    return {};
}

}  // namespace

const Unavailable& scratch_root_unavailable()
{
    static const Unavailable why = make_scratch_root();
    return why;
}

fs::path reachable_scratch_root()
{
    if (!scratch_root_unavailable().empty()) {
        std::ostringstream why;
        why << scratch_root_unavailable();
        throw std::runtime_error(why.str());
    }
    return scratch_root_path();
}

ScratchFolder::ScratchFolder()
{
    // As root, where a run as the unprivileged user can be given it.
    const bool reachable = running_as_root() && unprivileged_runs_unavailable().empty();
    std::string pattern =
        ((reachable ? reachable_scratch_root() : fs::temp_directory_path()) / "esecuzione-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    path = pattern;
    // As root under isolation, every scratch folder is the user's who runs
    // the programs, so that what a test puts there is theirs to reach.
    if (const std::optional<uid_t> user = isolation::program_user();
        user && ::chown(pattern.c_str(), *user, *user) != 0)
        fail("chown " + pattern);
}

ScratchFolder::~ScratchFolder()
{
    if (!keeping_folders())
        remove_tree(path);
}

WorkingFolder::WorkingFolder(const fs::path& given)
{
    // Only a folder made here is held in fresh and goes with this object; a given one is left in
    // place.
    if (given.empty())
        fresh.emplace();
    path = given.empty() ? fresh->path : given;
}

void write_file(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> files_in(const fs::path& folder, grading::Conditions& conditions)
{
    std::map<std::string, std::string> files;
    read_tree(folder, [&](const std::string& name, int fd) {
        std::string& bytes = files[name];
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail("cannot read back " + (folder / name).string());
            if (got == 0)
                break;
            const std::size_t room = read_back_limit - bytes.size();
            bytes.append(buffer, std::min(room, static_cast<std::size_t>(got)));
            struct stat status {};
            // A file of exactly 128 MiB is read to its end and not marked as cut; one of 200 MiB
            // stops at 134217728 bytes and is recorded as {209715200, 134217728}.
            if (bytes.size() == read_back_limit && ::fstat(fd, &status) == 0 &&
                static_cast<std::uintmax_t>(status.st_size) > read_back_limit) {
                conditions.cut_files[name] = {static_cast<std::uint64_t>(status.st_size), read_back_limit};
                break;
            }
        }
    });
    return files;
}

fs::path prepared_file(const fs::path& folder, const std::string& name, const std::string& bytes,
                       fs::perms permissions)
{
    fs::path path = folder / name;
    write_file(path, bytes);
    // Set after the writing, since a mode without write permission could have stopped it.
    fs::permissions(path, permissions);
    grading::Given& prepared = this_test().prepared[folder];
    prepared.files[name] = bytes;
    prepared.modes[name] = static_cast<unsigned>(permissions);
    return path;
}

void add_what_the_folder_holds(grading::Given& given, const fs::path& shared)
{
    if (shared.empty())
        return;
    ThisTest& test = this_test();
    const grading::Given& prepared = test.prepared[shared];
    // try_emplace leaves alone what the run's description already has, so a file given for the run
    // itself wins over a prepared one of the same name.
    for (const auto& [name, bytes] : prepared.files)
        given.files.try_emplace(name, bytes);
    for (const auto& [name, mode] : prepared.modes)
        given.modes.try_emplace(name, mode);
    std::vector<grading::Given>& before = test.runs[shared];
    given.earlier = before;
    // Stored without its own earlier runs, so the list stays flat: the third run holds the first
    // two, and neither of those holds a list again.
    grading::Given alone = given;
    alone.earlier.clear();
    before.push_back(std::move(alone));
}

ReportFile::ReportFile() : path((fs::temp_directory_path() / "memoria-XXXXXX").string())
{
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        fail("mkstemp");
    ::close(fd);
}

ReportFile::~ReportFile()
{
    ::unlink(path.c_str());
}

std::string ReportFile::text() const
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that is missing or empty gives an empty string, with no error raised.
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace harness
