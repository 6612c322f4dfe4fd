#include "support_folder.hpp"

#include <filesystem>

namespace grader {

std::string support_folder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "lib" / "programmi-in-italiano-verifica" / "supporto")
        .string();
}

}  // namespace grader
