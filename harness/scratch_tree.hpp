// A scratch tree: a folder that the harness or the grader made for a case,
// with all that a program left in it. It is walked, read back and removed
// relative to open folders (openat, unlinkat, O_NOFOLLOW): a link is never
// followed, and no mode outside the tree is ever changed. A folder of the
// tree that its owner closed is opened to its owner through a descriptor
// of its own; this is the one place that changes a mode in such a tree.
//
// Walk or remove a tree only once every process of its case has gone, so
// that nothing can swap a folder for a link meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/types.h>

namespace harness {

// Removes `path` and everything under it. A link is removed, never its
// target; a folder closed to its owner is opened to them and emptied.
// False when something could not be removed (it is left in place).
bool remove_tree(const std::filesystem::path& path);

// Makes the tree the user's, every entry of it, never through a link.
// False when something could not be handed over.
bool give_tree(const std::filesystem::path& path, uid_t user, gid_t group);

// The room the tree takes: each entry's blocks on disk and one block for
// the entry itself, so that empty files count too. Counting stops once it
// is past `enough`.
std::uintmax_t tree_usage(const std::filesystem::path& path, std::uintmax_t enough);

// Calls `read` for every regular file under `top`, with its path from
// `top` and a descriptor open for reading. A folder or a file that its
// owner closed is opened to them while it is read and closed again after.
// Throws, naming it, for a file or folder that cannot be read.
void read_tree(const std::filesystem::path& top,
               const std::function<void(const std::string& name, int fd)>& read);

}  // namespace harness
