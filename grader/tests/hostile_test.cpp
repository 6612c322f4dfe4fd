// verifica-programmi on programs that misbehave on purpose, one to a row:
// each is graded as sillabix.x in a folder that stands beside bait folders
// and files of the test's own (another learner's folder, a file, the
// grader's working folder, $HOME), once in bubblewrap's sandboxes and once
// with the fallback forced. Every row shows that every bait is as it was,
// contents and modes, that no process of the cases is alive once the
// grader has ended, that nothing reached a port the test listens on, that
// the grader removed its own folder, and what the report says of it.
//
// The fallback cannot hold two things, and the rows that need them say
// so: the machine's loopback, and as an ordinary user that user's own
// files (it runs the programs with that user's rights).
#include <cstdint>
#include <fstream>
#include <random>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "isolation.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace harness;

const std::string grader = GRADER;

enum class Way { sandbox, fallback };

// What the fallback cannot hold of a row.
enum class Beyond {
    nothing,
    loopback,         // a connection to the machine's loopback
    users_own_files,  // as an ordinary user, that user's files: the baits, another case's folder
};

struct HostileRow {
    std::string name;
    std::string does;  // what the hostile program does (hostile.c)
    std::string says;  // in the report
    Beyond beyond_the_fallback = Beyond::nothing;
    std::string fallback_says{};  // in the report, where the fallback cannot hold the row
    std::vector<std::string> options{};
    bool bounded_memory = false;  // the grader and its workers stay below a gibibyte
};

const std::string folder_stopped = "256 MiB: il caso";

// Short time limits: only the row whose child keeps the output open waits
// them out. Those that fill their folder get the time to fill it.
const std::vector<HostileRow> rows = {
    {.name = "SpoilsTheFilesOfOthers",
     .does = "cancella",
     .says = "ostile:toccati=0",
     .beyond_the_fallback = Beyond::users_own_files},
    {.name = "LeavesLinksToBaitsInAFolderItCloses", .does = "collegamenti", .says = "ostile:collegamenti=5"},
    {.name = "LeavesAChildInASessionOfItsOwn",
     .does = "sessione",
     .says = "TEMPO SCADUTO",
     .options = {"--time-scale", "0.025"}},
    {.name = "ConnectsToTheLoopback",
     .does = "rete",
     .says = "ostile:connesso=no",
     .beyond_the_fallback = Beyond::loopback,
     .fallback_says = "ostile:connesso=si"},
    {.name = "ForksWithoutEnd", .does = "forchette", .says = "fork-rifiutata"},
    {.name = "WritesAFileOfTwoGibibytes",
     .does = "riempi",
     .says = folder_stopped,
     .options = {"--time-scale", "0.5"},
     .bounded_memory = true},
    {.name = "WritesFilesUntilItsFolderIsFull",
     .does = "riempi-molti",
     .says = folder_stopped,
     .options = {"--time-scale", "0.5"},
     .bounded_memory = true},
    {.name = "ReadsTheFilesOfAnotherCase",
     .does = "leggi",
     .says = "ostile:letti=0",
     .beyond_the_fallback = Beyond::users_own_files},
};

// What a bait is: each entry under it, with its kind, mode and bytes (or
// the target of a link).
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& bait)
{
    Snapshot entries;
    const auto take = [&](const fs::path& path) {
        std::error_code ignored;
        const fs::file_status status = fs::symlink_status(path, ignored);
        std::string seen = std::to_string(static_cast<int>(status.type())) + " " +
                           std::to_string(static_cast<unsigned>(status.permissions()));
        if (fs::is_symlink(status)) {
            seen += " -> " + fs::read_symlink(path, ignored).string();
        } else if (fs::is_regular_file(status)) {
            std::ifstream file(path, std::ios::binary);
            seen += " " + std::string(std::istreambuf_iterator<char>(file), {});
        }
        entries[fs::relative(path, bait.parent_path()).string()] = seen;
    };
    take(bait);
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(bait, ignored)))
        for (const auto& entry : fs::recursive_directory_iterator(bait, ignored))
            take(entry.path());
    return entries;
}

// A port of the machine's loopback that the test listens on.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const
    {
        return port_;
    }
    bool reached() const
    {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            ::close(connection);
        return connection >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether a connection to the loopback reaches a port listened on there:
// not where the loopback is down, as in a build's network namespace of its
// own that nobody brought it up in.
bool loopback_carries_connections()
{
    const Listener probe;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(probe.port()));
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected && probe.reached();
}

// The processes, not yet ended, whose name is `name`.
std::vector<std::string> alive(const std::string& name)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream comm(entry.path() / "comm");
        std::string seen;
        std::getline(comm, seen);
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t after_name = line.rfind(')');
        if (seen == name && after_name != std::string::npos && after_name + 2 < line.size() &&
            line[after_name + 2] != 'Z')
            found.push_back(entry.path().filename().string());
    }
    return found;
}

std::string random_name()
{
    std::random_device device;
    std::string name = "ost";
    for (int i = 0; i < 8; ++i)
        name += static_cast<char>('a' + device() % 26);
    return name;
}

void open_to_all(const fs::path& folder)
{
    fs::permissions(folder,
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
}

class Hostile : public ::testing::TestWithParam<std::tuple<HostileRow, Way>> {};

TEST_P(Hostile, IsShutInItsCases)
{
    const auto& [row, way] = GetParam();
    if (way == Way::sandbox) {
        const std::optional<uid_t> user =
            running_as_root() ? std::optional<uid_t>(unprivileged_user) : std::nullopt;
        if (!isolation::sandbox_trial(isolation::bwrap_on_path(), user).starts())
            GTEST_SKIP() << "bubblewrap cannot start here";
    }
    const bool held = way == Way::sandbox || row.beyond_the_fallback == Beyond::nothing ||
                      (row.beyond_the_fallback == Beyond::users_own_files && running_as_root());
    if (!held && row.beyond_the_fallback == Beyond::loopback && !loopback_carries_connections())
        GTEST_SKIP() << "the loopback carries no connection here, so nothing can show that the fallback "
                        "lets a program reach it";

    // The folder of the programs, beside the baits, all open to all as a
    // class's folders would be.
    const ScratchFolder scratch;
    open_to_all(scratch.path);
    const fs::path programs = scratch.path / "programmi";
    const fs::path home = scratch.path / "casa";
    const fs::path work = scratch.path / "lavoro";
    const fs::path other = scratch.path / "accanto";
    const fs::path other_file = scratch.path / "accanto.txt";
    const fs::path tmpdir = scratch.path / "tmp";
    for (const fs::path& folder : {programs, home, work, other, tmpdir}) {
        fs::create_directory(folder);
        open_to_all(folder);
    }
    std::ofstream(home / ".profile") << "il profilo di chi prova\n";
    std::ofstream(work / "appunti.txt") << "gli appunti di chi prova\n";
    std::ofstream(other / "compito.txt") << "il compito di un altro\n";
    std::ofstream(other_file) << "un file di un altro\n";
    // Closed to writing, so that a mode changed through a link shows.
    fs::permissions(other, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(other_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<fs::path> baits = {home, work, other, other_file};
    std::vector<Snapshot> before;
    for (const fs::path& bait : baits)
        before.push_back(snapshot(bait));

    const Listener listener;
    const std::string name = random_name();
    const fs::path program = programs / "sillabix.x";
    fs::copy_file(HOSTILE, program);
    {
        std::ofstream setup(program.string() + ".ostile");
        setup << row.does << "\n" << name << "\n";
        if (row.does == "cancella")
            for (const fs::path& bait : baits)
                setup << bait.string() << "\n";
        else if (row.does == "collegamenti")
            setup << other.string() << "\n" << other_file.string() << "\n";
        else if (row.does == "rete")
            setup << listener.port() << "\n";
    }

    std::vector<std::string> args = {"--jobs", "2", "--time-scale", "0.05", "--ascii"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {programs.string(), "sillabix.x"});
    std::vector<std::string> environment = {"HOME=" + home.string(), "TMPDIR=" + tmpdir.string()};
    if (way == Way::fallback)
        environment.push_back("VERIFICA_PROGRAMMI_BWRAP=");
    const Outcome graded = run(grader, harness::Run{.args = args,
                                                    .folder = work,
                                                    .environment = environment,
                                                    .timeout = 300s,
                                                    .measure_memory = row.bounded_memory});
    const std::string& report = graded.out;
    SCOPED_TRACE(report);

    EXPECT_EQ(graded.exit_status, 1);
    EXPECT_BYTES("", graded.err);
    const std::string fallback_line =
        "verifica-programmi: bubblewrap (bwrap) non c'e', quindi niente sandbox: ";
    EXPECT_EQ(report.starts_with(fallback_line), way == Way::fallback);
    EXPECT_NE(report.find(held ? row.says : row.fallback_says), std::string::npos)
        << (held ? row.says : row.fallback_says);
    EXPECT_EQ(alive(name), std::vector<std::string>{});
    if (held || row.beyond_the_fallback != Beyond::loopback) {
        EXPECT_FALSE(listener.reached());
    }
    if (held || row.beyond_the_fallback != Beyond::users_own_files) {
        for (std::size_t i = 0; i < baits.size(); ++i)
            EXPECT_EQ(snapshot(baits[i]), before[i]) << baits[i];
    }
    // The grader's folder is gone, links and closed folders included.
    std::error_code ignored;
    EXPECT_TRUE(fs::is_empty(tmpdir, ignored)) << tmpdir;
    if (row.bounded_memory) {
        EXPECT_LT(graded.peak_memory_kib, 1L << 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Hostile,
                         ::testing::Combine(::testing::ValuesIn(rows),
                                            ::testing::Values(Way::sandbox, Way::fallback)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Way::sandbox ? "_bwrap" : "_fallback");
                         });

}  // namespace
