// The one way the harness gives up on a system call: an exception that
// names what failed and why.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace harness {

[[noreturn]] inline void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace harness
