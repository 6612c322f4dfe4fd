#include "scratch_tree.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace harness {
namespace {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        reset();
    }
    int get() const
    {
        return fd_;
    }
    explicit operator bool() const
    {
        return fd_ >= 0;
    }

private:
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// What an entry takes besides its blocks: its name and its inode.
constexpr std::uintmax_t entry_room = 4096;

// Sets the mode of the entry `name` of `parent` to its own with `bits`
// added. AT_SYMLINK_NOFOLLOW changes the entry itself and refuses a link,
// so no link's target is ever touched.
bool add_mode(int parent, const std::string& name, const struct stat& status, mode_t bits)
{
    return ::fchmodat(parent, name.c_str(), (status.st_mode & 07777) | bits, AT_SYMLINK_NOFOLLOW) == 0;
}

// The folder `name` of `parent`, never through a link. One that its owner
// closed (to reading and searching, or to writing when it is to be
// emptied) is opened to them when `may_open` allows, and `opened` gets
// the mode to set back.
Descriptor open_folder(int parent, const std::string& name, bool may_open, bool writable,
                       std::optional<mode_t>& opened)
{
    Descriptor folder(::openat(parent, name.c_str(), folder_flags));
    if (!may_open)
        return folder;
    const int needed = R_OK | X_OK | (writable ? W_OK : 0);
    if (folder ? ::faccessat(folder.get(), ".", needed, AT_EACCESS) == 0 : errno != EACCES)
        return folder;
    struct stat status {};
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
        !add_mode(parent, name, status, S_IRWXU))
        return folder;
    opened = status.st_mode & 07777;
    if (!folder)
        folder = Descriptor(::openat(parent, name.c_str(), folder_flags));
    return folder;
}

std::vector<std::string> entries_of(int folder)
{
    std::vector<std::string> names;
    DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr)
        return names;
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

struct Walk {
    bool writable = false;  // the folders are to be emptied
    bool may_open = true;   // a folder closed to its owner is opened to them
    bool restore = false;   // and closed again once walked
    // Each entry that is not a folder entered, with the folder it is in and
    // its path from the top; false stops the walk.
    std::function<bool(int folder, const std::string& name, const std::string& path,
                       const struct stat& status)>
        entry;
    // Each folder once everything under it was walked, with its parent.
    std::function<void(int parent, const std::string& name)> left = [](int, const std::string&) {};
};

// Walks the folder `top` of `top_parent` depth first, holding one folder
// open at a time and going back up through "..", which is never a link.
// A folder that is not where it was (moved while the walk went on) ends
// the walk there. False when the walk was cut short.
bool walk(int top_parent, const std::string& top, const Walk& how)
{
    struct Level {
        std::string name;
        std::vector<std::string> entries;  // still to walk, the last first
        std::optional<mode_t> opened;      // the mode to set back
        dev_t parent_device = 0;
        ino_t parent_inode = 0;
    };
    std::vector<Level> levels;
    Descriptor current;
    const auto path_of = [&](const std::string& name) {
        std::string path;
        for (std::size_t i = 1; i < levels.size(); ++i)
            path += levels[i].name + "/";
        return path + name;
    };
    const auto go_in = [&](int parent, const std::string& name) {
        Level level;
        level.name = name;
        struct stat above {};
        if (::fstat(parent, &above) != 0)
            return false;
        Descriptor folder = open_folder(parent, name, how.may_open, how.writable, level.opened);
        if (!folder)
            return false;
        if (!how.restore)
            level.opened.reset();
        level.entries = entries_of(folder.get());
        std::reverse(level.entries.begin(), level.entries.end());
        level.parent_device = above.st_dev;
        level.parent_inode = above.st_ino;
        levels.push_back(std::move(level));
        current = std::move(folder);
        return true;
    };
    if (!go_in(top_parent, top))
        return false;
    bool whole = true;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.entries.empty()) {
            const std::string name = std::move(level.entries.back());
            level.entries.pop_back();
            struct stat status {};
            if (::fstatat(current.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(status.st_mode) && go_in(current.get(), name))
                continue;
            if (!how.entry(current.get(), name, path_of(name), status)) {
                whole = false;
                for (Level& each : levels)
                    each.entries.clear();
            }
            continue;
        }
        Level done = std::move(levels.back());
        levels.pop_back();
        Descriptor up(levels.empty() ? ::fcntl(top_parent, F_DUPFD_CLOEXEC, 0)
                                     : ::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (done.opened)
            ::fchmod(current.get(), *done.opened);
        current = std::move(up);
        struct stat here {};
        if (!current || ::fstat(current.get(), &here) != 0 || here.st_dev != done.parent_device ||
            here.st_ino != done.parent_inode)
            return false;
        if (whole)
            how.left(current.get(), done.name);
    }
    return whole;
}

// The folder that holds `path`, and the name of `path` in it.
std::pair<Descriptor, std::string> parent_and_name(const fs::path& path)
{
    const fs::path normal = path.lexically_normal();
    const fs::path plain = normal.has_filename() ? normal : normal.parent_path();
    const fs::path parent = plain.has_parent_path() ? plain.parent_path() : fs::path(".");
    return {Descriptor(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
            plain.filename().string()};
}

}  // namespace

bool remove_tree(const fs::path& path)
{
    const auto [parent, name] = parent_and_name(path);
    if (!parent)
        return errno == ENOENT;
    struct stat status {};
    if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(parent.get(), name.c_str(), 0) == 0;
    bool removed = true;
    const auto remove = [&removed](int folder, const std::string& entry, int flags) {
        if (::unlinkat(folder, entry.c_str(), flags) != 0 && errno != ENOENT)
            removed = false;
    };
    const bool walked =
        walk(parent.get(), name,
             {.writable = true,
              .entry =
                  [&](int folder, const std::string& entry, const std::string&, const struct stat&) {
                      remove(folder, entry, 0);
                      return true;
                  },
              .left = [&](int above, const std::string& folder) { remove(above, folder, AT_REMOVEDIR); }});
    return walked && removed;
}

bool give_tree(const fs::path& path, uid_t user, gid_t group)
{
    const auto [parent, name] = parent_and_name(path);
    if (!parent || ::fchownat(parent.get(), name.c_str(), user, group, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    struct stat status {};
    if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return true;
    bool given = true;
    const auto give = [&](int folder, const std::string& entry) {
        if (::fchownat(folder, entry.c_str(), user, group, AT_SYMLINK_NOFOLLOW) != 0)
            given = false;
    };
    const bool walked =
        walk(parent.get(), name,
             {.may_open = false,
              .entry =
                  [&](int folder, const std::string& entry, const std::string&, const struct stat&) {
                      give(folder, entry);
                      return true;
                  },
              .left = give});
    return walked && given;
}

std::uintmax_t tree_usage(const fs::path& path, std::uintmax_t enough)
{
    const auto [parent, name] = parent_and_name(path);
    std::uintmax_t used = 0;
    if (!parent)
        return used;
    // While the case runs, nothing of its tree is opened: what its owner
    // closed is not counted.
    walk(parent.get(), name,
         {.may_open = false,
          .entry =
              [&](int, const std::string&, const std::string&, const struct stat& status) {
                  used += static_cast<std::uintmax_t>(status.st_blocks) * 512 + entry_room;
                  return used <= enough;
              },
          .left = [&](int, const std::string&) { used += entry_room; }});
    return used;
}

void read_tree(const fs::path& top, const std::function<void(const std::string& name, int fd)>& read)
{
    const auto [parent, name] = parent_and_name(top);
    struct stat status {};
    if (!parent)
        return;
    if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return;
    const auto read_entry = [&](int folder, const std::string& entry, const std::string& path,
                                const struct stat& entry_status) {
        if (S_ISDIR(entry_status.st_mode))
            throw std::runtime_error("cannot read back the folder " + (top / path).string() + ": " +
                                     std::strerror(errno));
        if (!S_ISREG(entry_status.st_mode))
            return true;
        Descriptor file(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        bool opened = false;
        if (!file && errno == EACCES && add_mode(folder, entry, entry_status, S_IRUSR)) {
            opened = true;
            file = Descriptor(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        }
        const int error = errno;
        if (opened) {
            const mode_t mode = entry_status.st_mode & 07777;
            const int restored = file ? ::fchmod(file.get(), mode)
                                      : ::fchmodat(folder, entry.c_str(), mode, AT_SYMLINK_NOFOLLOW);
            // A mode that cannot be put back leaves the file open to its owner, whom alone it was.
            static_cast<void>(restored);
        }
        if (!file)
            throw std::runtime_error("cannot read back " + (top / path).string() + ": " +
                                     std::strerror(error));
        read(path, file.get());
        return true;
    };
    if (!walk(parent.get(), name, {.restore = true, .entry = read_entry}))
        throw std::runtime_error("cannot read back the folder " + top.string() + ": " + std::strerror(errno));
}

}  // namespace harness
