/*
 * Makes a new working folder under the temporary directory and removes it when the object goes,
 * unless keep_only was given something to keep. The flag whole_ links the two: once it is false,
 * the destructor leaves the disk alone.
 */
#include "own_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "isolation.hpp"
#include "scratch_tree.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

// mkdtemp gives access to the owner alone, while a worker may run as another user who must get in.
constexpr fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

}  // namespace

OwnFolder::OwnFolder(std::optional<uid_t> user)
{
    const char* tmpdir = std::getenv("TMPDIR");
    fs::path folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : P_tmpdir;
    // TMPDIR may lie below a directory closed to that user.
    if (user && !harness::isolation::reaches(*user, folder, X_OK))
        folder = P_tmpdir;
    std::string pattern = (folder / "verifica-programmi-XXXXXX").string();
    // The XXXXXX is replaced in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("non riesco a creare una cartella di lavoro in " +
                                 fs::path(pattern).parent_path().string() + ": " + std::strerror(errno));
    fs::permissions(pattern, open_to_all);
    path_ = pattern;
}

OwnFolder::~OwnFolder()
{
    if (whole_)
        harness::remove_tree(path_);
}

void OwnFolder::keep_only(const std::set<fs::path>& kept)
{
    if (kept.empty())
        return;
    whole_ = false;
    std::error_code error;
    for (const auto& worker : fs::directory_iterator(path_, error)) {
        if (!worker.is_directory(error)) {
            fs::remove(worker.path(), error);
            continue;
        }
        // Paths are compared as spelled, so kept must hold them as path_, worker and case folder
        // joined.
        for (const auto& folder : fs::directory_iterator(worker.path(), error))
            if (!kept.contains(folder.path()))
                harness::remove_tree(folder.path());
        fs::remove(worker.path(), error);  // only if nothing of it is kept
    }
}

}  // namespace grader
