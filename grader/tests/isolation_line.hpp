// Where bubblewrap cannot start (a build chroot gives no user namespace),
// the grader's output begins with a line that says so and how the programs
// run instead; the bytes after it are those of a machine where the sandbox
// starts. For the tests whose subject is those bytes.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "isolation.hpp"
#include "other_user.hpp"
#include "programs.hpp"

namespace isolation_line {

inline bool sandbox_starts_here()
{
    static const bool starts =
        harness::isolation::sandbox_trial(
            harness::isolation::bwrap_on_path(),
            harness::running_as_root() ? std::optional<uid_t>(harness::unprivileged_user) : std::nullopt)
            .starts();
    return starts;
}

// `out` past its first line, which must be the grader's saying that there is
// no sandbox, where the sandbox cannot start here; `out` whole where it can.
inline std::string past_the_isolation_line(const std::string& out)
{
    if (sandbox_starts_here())
        return out;
    const std::size_t end = out.find('\n');
    const std::string line = out.substr(0, end);
    if (end == std::string::npos || !line.starts_with("verifica-programmi: ") ||
        line.find(", quindi niente sandbox: ") == std::string::npos) {
        ADD_FAILURE() << "bubblewrap cannot start here, and the grader does not say so first:\n" << out;
        return out;
    }
    return out.substr(end + 1);
}

}  // namespace isolation_line
