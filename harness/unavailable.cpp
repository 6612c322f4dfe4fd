/*
 * Gives one reason for a skipped run two forms: an English sentence for whoever runs the tests,
 * and a record for a grader. Both are made from the same reason and path, and SKIP_IF_UNAVAILABLE
 * makes the record first, then prints the sentence as the skip message.
 */
#include "unavailable.hpp"

#include <cstdio>

#include "other_user.hpp"

namespace harness {

// Writes the sentence for the reason, then the path if there is one: scratch_root_unusable with
// path `/tmp/x` gives "the scratch root cannot be used: /tmp/x". The switch has no default, so a
// compiler can warn when a new reason has no case; without one, only the path would be printed.
std::ostream& operator<<(std::ostream& out, const Unavailable& unavailable)
{
    const std::string user = "the unprivileged user " + std::to_string(unprivileged_user);
    switch (unavailable.why) {
    // Adds no text, so a value with no reason and no path prints nothing.
    case grading::Unmet::no:
        break;
    case grading::Unmet::preload_needs_dynamic_native:
        out << "a preload library takes effect only in a dynamically linked program of this machine";
        break;
    case grading::Unmet::memory_of_a_command:
        out << "the memory of a program started through a command is its interpreter's too";
        break;
    // `unavailable_for` gives this reason only when the tests run as root.
    case grading::Unmet::command_as_unprivileged:
        out << "as root, a command is not run as " << user
            << ": what it starts may be out of that user's reach";
        break;
    case grading::Unmet::memcheck_needs_dynamic_native:
        out << "memcheck is run on dynamically linked programs of this machine only";
        break;
    case grading::Unmet::valgrind_missing:
        out << "valgrind is not installed";
        break;
    case grading::Unmet::valgrind_sanitized:
        out << "valgrind does not run sanitized programs";
        break;
    case grading::Unmet::valgrind_emulated:
        out << "valgrind cannot look inside a program run by an emulator";
        break;
    case grading::Unmet::sanitizer_allocator:
        out << "the sanitizer's allocator cannot be replaced, nor its address space limited";
        break;
    case grading::Unmet::emulator_address_space:
        out << "the emulator's own mappings count against the address space limit";
        break;
    case grading::Unmet::emulator_memory:
        out << "the emulator's own memory would be measured with the program's";
        break;
    // The uid and gid in the advice are written out by hand, so a change to `unprivileged_user`
    // must be carried into this text too.
    case grading::Unmet::no_unprivileged_user:
        out << "there is no user " << unprivileged_user
            << " to run the permission cases as: add nobody, with uid and gid 65534, or run the tests as an "
               "ordinary user";
        break;
    // Mode 1777 lets every user create entries in the folder, while its sticky bit keeps users
    // from removing each other's.
    case grading::Unmet::tmp_not_sticky:
        out << P_tmpdir << " is not a folder of mode 1777, and " << user
            << " must reach the scratch root there: chmod 1777 " << P_tmpdir
            << ", or run the tests as an ordinary user";
        break;
    // On such a mount execution is refused even when the file's own mode allows it.
    case grading::Unmet::tmp_noexec:
        out << P_tmpdir << " is mounted noexec, so the programs copied there for " << user
            << " cannot run: mount -o remount,exec " << P_tmpdir << ", or run the tests as an ordinary user";
        break;
    case grading::Unmet::scratch_root_unusable:
        out << "the scratch root cannot be used";
        break;
    // A preloaded function replaces only calls that the dynamic linker resolves, so even a
    // dynamically linked program may never reach it. The same holds for read and close below.
    case grading::Unmet::writes_unreachable:
        out << "the preload library's write is never called by this program";
        break;
    case grading::Unmet::reads_unreachable:
        out << "the preload library's read is never called by this program";
        break;
    case grading::Unmet::no_terminal:
        out << "no pseudo-terminal can be had here";
        break;
    case grading::Unmet::closes_unreachable:
        out << "the preload library's close is never called by this program";
        break;
    case grading::Unmet::user_cannot_reach:
        out << user << " cannot reach a path of the run";
        break;
    }
    if (!unavailable.path.empty())
        out << ": " << unavailable.path;
    return out;
}

void record_unavailable(const Unavailable& unavailable)
{
    // The path goes in as the actual value even when it is empty; the reason itself is carried by
    // `unmet`. Designated initializers must follow the order in which the fields are declared.
    record({.label = label::program,
            .expected = value::of(value::Kind::none),
            .actual = value::with_text(value::Kind::name, unavailable.path),
            .unmet = unavailable.why});
}

}  // namespace harness
