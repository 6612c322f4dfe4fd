#include "settings.hpp"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "programs.hpp"

namespace grader {

std::string support_folder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "lib" / "programmi-in-italiano-verifica" / "supporto")
        .string();
}

}  // namespace grader

harness::Settings harness::this_programs_settings()
{
    // A worker is given its scratch root; a grader run by hand makes one of its own.
    const char* given = std::getenv(grader::scratch_root_variable);
    return {.programs = ".",
            .support = grader::support_folder(),
            .scratch_root_name = given != nullptr && *given != '\0'
                                     ? std::string(given)
                                     : "verifica-programmi-prove-" + std::to_string(::getpid())};
}
