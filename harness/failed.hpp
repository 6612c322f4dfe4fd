// The one way the harness gives up on a system call, an exception that
// names what failed and why; and the one way it closes a descriptor of its
// own, once.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace harness {

[[noreturn]] inline void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Closes fd unless it is closed already, and marks it closed.
inline void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace harness
