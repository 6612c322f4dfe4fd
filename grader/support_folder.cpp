#include "support_folder.hpp"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace grader {

std::string support_folder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "lib" / "programmi-in-italiano-verifica" / "supporto")
        .string();
}

std::string scratch_root_name()
{
    // A worker is given one; a grader run by hand makes one of its own.
    const char* given = std::getenv(scratch_root_variable);
    if (given != nullptr && *given != '\0')
        return given;
    return "verifica-programmi-prove-" + std::to_string(::getpid());
}

}  // namespace grader
