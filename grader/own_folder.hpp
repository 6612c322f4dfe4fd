// The grader's own folder, in $TMPDIR: the workers' folders and the cases'
// scratch folders are in it. As root it is where the workers' users reach
// it; it goes with all it holds, but for the cases' folders kept.
#pragma once

#include <filesystem>
#include <optional>
#include <set>

#include <sys/types.h>

namespace grader {

class OwnFolder {
public:
    // Where `user` (a worker's, as root) reaches: in /tmp when $TMPDIR is
    // closed to it, as a build tree in a folder of mode 0700 is.
    explicit OwnFolder(std::optional<uid_t> user);
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }

    // Only these folders of the cases stay, with the folders above them.
    void keep_only(const std::set<std::filesystem::path>& kept);

private:
    std::filesystem::path path_;
    bool whole_ = true;
};

}  // namespace grader
