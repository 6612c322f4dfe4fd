/*
 * Runs one program in a working folder of its own and gathers what it did into an Outcome. run is
 * the way in: for the preload of faults it adds a report file around run_program and then checks
 * the counts in it. run_program prepares the folder, environment and command, forks, and lets the
 * parent exchange bytes with the child until it ends or its deadline passes. Only after the child
 * is killed and reaped are its status, output and files collected.
 */
#include "run.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "argv.hpp"
#include "exchange.hpp"
#include "failed.hpp"
#include "folders.hpp"
#include "isolation.hpp"
#include "other_user.hpp"
#include "programs.hpp"

namespace fs = std::filesystem;

namespace harness {

// The empty name for none is not meant to be joined to a path: preload_environment returns before
// asking for it.
std::string preload_file(grading::Preload library)
{
    switch (library) {
    case grading::Preload::faults:
        return "libfaults.so";
    case grading::Preload::failing_malloc:
        return "libfailing_malloc.so";
    case grading::Preload::none:
        break;
    }
    return "";
}

Preload faults(const std::vector<std::string>& settings)
{
    return {grading::Preload::faults, settings};
}

Preload failing_malloc(const std::vector<std::string>& settings)
{
    return {grading::Preload::failing_malloc, settings};
}

// Tells a case beforehand that its memory limit or measurement cannot be had here; an empty result
// means it can go on. The first reason found wins, so a limited run in a sanitized build under an
// emulator is put down to the sanitizer.
Unavailable memory_limits_unavailable(const Run& how)
{
    const bool limited = how.address_space_limit.has_value();
    const bool malloc_fails = how.preload.library == grading::Preload::failing_malloc;
    if ((limited || malloc_fails) && address_sanitizer_build)
        return {grading::Unmet::sanitizer_allocator};
    if (limited && through_emulator())
        return {grading::Unmet::emulator_address_space};
    if (how.measure_memory && through_emulator())
        return {grading::Unmet::emulator_memory};
    return {};
}

namespace {

// The bytes the harness writes to a standard input of its own, if it is one.
const std::string* written_input(const Input& input)
{
    // The pointer leads into the caller's Input and is good only as long as that lives. Null means
    // the harness writes nothing, which differs from a pointer to an empty string: that still gets
    // a pipe.
    if (const auto* bytes = std::get_if<input::Bytes>(&input))
        return &bytes->bytes;
    if (const auto* kept = std::get_if<input::KeptOpen>(&input))
        return &kept->bytes;
    if (const auto* resetting = std::get_if<input::Resetting>(&input))
        return &resetting->bytes;
    return nullptr;
}

// The environment entries of the preload library: its path, its settings,
// and what the sanitizer's runtime needs to let another library first.
std::vector<std::string> preload_environment(const Preload& preload)
{
    if (preload.library == grading::Preload::none)
        return {};
    std::vector<std::string> environment = {"LD_PRELOAD=" + support_path() + "/" +
                                            preload_file(preload.library)};
    environment.insert(environment.end(), preload.settings.begin(), preload.settings.end());
    // The option goes after those already set, since the runtime lets a later setting override an
    // earlier one. With ASAN_OPTIONS=a=1 outside, the entry becomes
    // ASAN_OPTIONS=a=1:verify_asan_link_order=0.
    if (address_sanitizer_build) {
        const char* options = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
                              ":verify_asan_link_order=0");
    }
    return environment;
}

// What a run is given, as a grader needs it to show it and repeat it.
grading::Given given_of(const std::string& started, const Run& how)
{
    grading::Given given{.program = started,
                         .args = how.args,
                         .files = how.files,
                         .sizes = how.sizes,
                         .preload = how.preload.library,
                         .environment = how.preload.settings};
    // Preload settings come first, then the run's own entries, in the order the program gets them.
    // The LD_PRELOAD entry and the hidden ones stay out: they hold paths of this harness.
    given.environment.insert(given.environment.end(), how.environment.begin(), how.environment.end());
    std::visit(
        [&](const auto& input) {
            using Kind = std::decay_t<decltype(input)>;
            if constexpr (std::is_same_v<Kind, input::Bytes>) {
                given.input = input.bytes;
            } else if constexpr (std::is_same_v<Kind, input::KeptOpen>) {
                given.input_kind = grading::InputKind::kept_open;
                given.input = input.bytes;
            } else if constexpr (std::is_same_v<Kind, input::Resetting>) {
                given.input_kind = grading::InputKind::resetting;
                given.input = input.bytes;
            } else if constexpr (std::is_same_v<Kind, input::Closed>) {
                given.input_kind = grading::InputKind::closed;
            } else if constexpr (std::is_same_v<Kind, input::File>) {
                given.input_kind = grading::InputKind::file;
                given.input_path = input.path;
            } else if constexpr (std::is_same_v<Kind, input::WriteOnly>) {
                given.input_kind = grading::InputKind::write_only_file;
                given.input_path = input.path;
            } else {
                // Whatever alternative is not named above lands here, so a new kind of input needs
                // its own branch or it is recorded as a descriptor.
                given.input_kind = grading::InputKind::descriptor;
            }
        },
        how.input);
    grading::Conditions& conditions = given.conditions;
    conditions.output_closed = how.close_output;
    conditions.output_path = how.output_path.value_or("");
    conditions.address_space_limit = how.address_space_limit;
    conditions.file_size_limit = how.file_size_limit;
    conditions.stack_limit = how.stack_limit;
    if (how.file_mode_mask)
        conditions.umask = static_cast<unsigned>(*how.file_mode_mask);
    // Asking for an unprivileged run is recorded as a condition only when the harness is root.
    conditions.unprivileged = how.unprivileged && running_as_root();
    return given;
}

// The entries in hidden reach the program's environment but not result.given, so a grader does not
// show them as part of the run.
Outcome run_program(const std::string& started, const Run& how, const std::vector<std::string>& hidden)
{
    refuse_a_missing_program(started);
    WorkingFolder folder(how.folder);
    const std::optional<User> user = user_of(how.unprivileged);
    std::string executable = started;
    std::vector<std::string> args = how.args;
    std::vector<std::string> environment = preload_environment(how.preload);
    environment.insert(environment.end(), how.environment.begin(), how.environment.end());
    environment.insert(environment.end(), hidden.begin(), hidden.end());
    std::vector<std::string> launcher_used = settings().launcher;
    if (user)
        reach_through_copies(*user, executable, args, environment, launcher_used);
    // A child forked from this process would start with its high-water
    // mark: the program is started from a small helper that measures it.
    std::optional<ReportFile> report;
    if (how.measure_memory) {
        // Callers are expected to have asked memory_limits_unavailable, which reports this same
        // situation as an unmet need; getting here is a mistake in the case.
        if (through_emulator())
            throw std::logic_error("the emulator's own memory would be measured with the program's");
        report.emplace();
        if (user && ::chown(report->path.c_str(), user->uid, user->gid) != 0)
            fail("chown " + report->path);
        // The words that start the program must be taken before executable is replaced by the
        // helper. With args {a, b} and words {w}, the helper is given {report path, w, a, b}.
        const std::vector<std::string> words = starting_words(executable);
        args.insert(args.begin(), words.begin(), words.end());
        args.insert(args.begin(), report->path);
        executable = support_path() + "/peak_memory";
        if (user)
            executable = reachable(*user, executable, R_OK | X_OK);
    }
    for (const auto& [name, bytes] : how.files)
        write_file(folder.path / name, bytes);
    // Sizes come after contents because resize_file needs an existing file and throws otherwise. A
    // file of 3 bytes given size 10 keeps them and gains 7 zero bytes; a smaller size would cut
    // it.
    for (const auto& [name, size] : how.sizes)
        fs::resize_file(folder.path / name, size);
    const std::vector<std::string> command = command_line(launcher_used, executable, args, environment);
    // argv holds pointers to modifiable characters, so it is built over a copy, and command stays
    // unchanged for the reachability check and the enclosure. The copy has to stay alive until the
    // exec.
    std::vector<std::string> words = command;
    const std::vector<char*> argv = argv_of(words);
    const auto* read_file = std::get_if<input::File>(&how.input);
    // Done after the files are written and resized, so that the handover covers them.
    if (user) {
        // The folder is the user's own, as a home folder would be; what a
        // run as the unprivileged user was given stays root's, to be read
        // only, and any other run's is the user's, as if they had made it.
        hand_over(folder.path, *user, !how.unprivileged);
        std::vector<std::string> given_files;
        for (const auto& [name, bytes] : how.files)
            given_files.push_back(name);
        if (read_file != nullptr)
            given_files.push_back(read_file->path);
        check_reachable(*user,
                        needed_by(given_files, executable, command, args.size(), environment, folder.path));
    }
    const std::string* written = written_input(how.input);
    std::optional<isolation::Enclosure> enclosure;
    if (isolation::setting().mode != isolation::Mode::none) {
        isolation::Needs needs{.command = command,
                               .case_init = case_init(user),
                               .environment = environment,
                               .folder = folder.path,
                               .address_space = how.address_space_limit};
        if (report)
            needs.reports.emplace_back(report->path);
        // The report of faults lies outside the working folder's own files and must be declared
        // too. Its path is what follows the first equals sign: FAULT_REPORT=/tmp/r gives /tmp/r.
        for (const auto& entry : environment)
            if (entry.starts_with("FAULT_REPORT="))
                needs.reports.emplace_back(entry.substr(entry.find('=') + 1));
        if (std::holds_alternative<input::Closed>(how.input))
            needs.closed.push_back(STDIN_FILENO);
        if (how.close_output)
            needs.closed.push_back(STDOUT_FILENO);
        enclosure.emplace(std::move(needs));
    }

    // Stays a default Pipe when the harness writes no input itself; the child then takes its
    // standard input from a descriptor, a file or nothing.
    Pipe in{};
    if (written != nullptr)
        in = std::holds_alternative<input::Resetting>(how.input) ? make_resetting_connection() : make_pipe();
    Pipe out = how.output_path || how.close_output ? Pipe{} : make_pipe();
    Pipe err = make_pipe();
    // Only the ends the child uses change hands; the harness keeps its own.
    if (user)
        hand_over(*user, {in.read_end, out.write_end, err.write_end});

    Exchange x;
    x.pid = ::fork();
    if (x.pid < 0)
        fail("fork");
    // Failures in the child leave through _exit, which skips the destructors and exit handlers
    // copied from the parent, such as those of the folder and the report. Status 126 marks a run
    // that could not be set up.
    if (x.pid == 0) {
        ::setpgid(0, 0);
        if (const auto* shared = std::get_if<input::Descriptor>(&how.input)) {
            ::dup2(shared->fd, STDIN_FILENO);
        } else if (read_file != nullptr) {
            // The path is joined to the folder because the child has not been given its working
            // directory yet; an absolute path stands as it is.
            const int fd = ::open((folder.path / read_file->path).c_str(), O_RDONLY);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, STDIN_FILENO);
        } else if (const auto* write_only = std::get_if<input::WriteOnly>(&how.input)) {
            const int fd =
                ::open((folder.path / write_only->path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, STDIN_FILENO);
        } else if (written != nullptr) {
            ::dup2(in.read_end, STDIN_FILENO);
        } else {
            ::close(STDIN_FILENO);
        }
        if (how.close_output) {
            ::close(STDOUT_FILENO);
        } else if (how.output_path) {
            // Unlike the input files, this path is not joined to the working folder. It is opened
            // before prepare_child receives the run's mask, so that mask does not shape the file's
            // mode.
            const int fd = ::open(how.output_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, STDOUT_FILENO);
        } else {
            ::dup2(out.write_end, STDOUT_FILENO);
        }
        ::dup2(err.write_end, STDERR_FILENO);
        // Comes after the redirections, so that those are made under the harness's own limits and
        // mask.
        prepare_child({.file_mode_mask = how.file_mode_mask,
                       .stack = how.stack_limit,
                       .file_size = how.file_size_limit,
                       .address_space = how.address_space_limit},
                      environment, enclosure && enclosure->sandboxed());
        // A failed change of user ends the child, so the program does not start with the harness's
        // privileges.
        if (user && !drop_privileges(*user))
            ::_exit(126);
        if (enclosure)
            enclosure->start();
        exec_program(argv.data(), folder.path);
    }
    ::setpgid(x.pid, x.pid);  // as the child does, whichever comes first
    // The pid returned by started replaces the forked one, and the waiting and killing below go by
    // it. x keeps a pointer to the local enclosure and must not outlive it.
    if (enclosure) {
        x.enclosure = &*enclosure;
        x.pid = enclosure->started(x.pid);
    }
    // The parent must drop its copies of the child's ends: while it held a write end, reading the
    // output would not reach end of file even after the program had ended.
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);

    x.input = in.write_end;
    x.output = out.read_end;
    x.error = err.read_end;
    // Writing must not block: a program that fills its output pipe before reading its input would
    // otherwise wait for the harness while the harness waits for it. Input kept open is left open
    // once the bytes are written, so the program sees no end of file.
    if (written != nullptr) {
        x.pending = *written;
        x.close_input_when_written = !std::holds_alternative<input::KeptOpen>(how.input);
        set_nonblocking(x.input);
    }

    Outcome result;
    result.given = given_of(started, how);
    result.given.folder = folder.path;
    add_what_the_folder_holds(result.given, how.folder);
    const auto started_at = Clock::now();
    result.time_limit = time_limit(how.timeout);
    // The deadline is the limit times patience, while result.time_limit keeps the plain limit for
    // comparing with elapsed. With a limit of 2 s and a patience of 3, the wait lasts up to 6 s,
    // or 2 s when the run may not end.
    result.timed_out = !wait_for_the_end(x, started_at + (how.may_not_end ? 1 : patience) * result.time_limit,
                                         std::holds_alternative<input::KeptOpen>(how.input), result.stopped);
    // Taken before the killing and reaping, whose time is not the program's.
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at);
    kill_and_reap(x);
    record_status(x, result.exit_status, result.signal);
    if (enclosure && enclosure->stopped_for_its_folder())
        result.given.conditions.folder_grew_past = isolation::folder_limit;
    result.out = std::move(x.out);
    result.err = std::move(x.err);
    // Read once the program is gone, so its files no longer change, and before the kept input is
    // written below, which would otherwise be listed as a file the program left.
    result.files = files_in(folder.path, result.given.conditions);
    if (report) {
        // An empty report, as from a helper stopped early, leaves the peak at its initial value.
        std::istringstream kib(report->text());
        kib >> result.peak_memory_kib;
    }
    // For whoever repeats the run by hand from the folder kept.
    if (keeping_folders() && written != nullptr && !written->empty())
        write_file(folder.path / grading::kept_input_file, *written);
    return result;
}

// Each line of the preload's report is a count and the fault it counts. A
// fault that never came fails the test, which could not fail for the
// reason it names; against programs of another folder, it is the program's
// way of writing, reading or closing that the preload cannot reach, and
// the case is recorded as one the harness could not make.
void expect_every_fault_injected(const std::string& report, const Outcome& result)
{
    // True only when other programs are graded and this one is found; only then is a fault that
    // did not come put down to the program's ways.
    const bool grading_others =
        grading_other_programs() && program_kind(result.given.program) != ProgramKind::missing;
    if (report.empty()) {
        if (!grading_others)
            ADD_FAILURE() << "the preload library of faults reported nothing: the program did not end by "
                             "exit, or ran without it";
        return;
    }
    std::istringstream lines(report);
    // The count is read first and the rest of the line, leading blank included, is the fault; this
    // is why the message below has no space after "no". "0 write" is reported and "2 write" passed
    // over. A line that does not start with a number ends the loop.
    for (unsigned long count = 0; lines >> count;) {
        std::string fault;
        std::getline(lines, fault);
        if (count != 0)
            continue;
        if (!grading_others) {
            ADD_FAILURE() << "the preload library injected no" << fault
                          << ": the test cannot fail for the reason it names";
            continue;
        }
        // The fault's text is searched for read, then close, and anything else counts as a write.
        // Several faults at zero give a record apiece.
        record_unavailable({fault.find("read") != std::string::npos    ? grading::Unmet::reads_unreachable
                            : fault.find("close") != std::string::npos ? grading::Unmet::closes_unreachable
                                                                       : grading::Unmet::writes_unreachable});
    }
}

}  // namespace

// A run with the preload library of faults has it count each fault it
// injects; a fault that was asked for and never came fails the test.
Outcome run(const std::string& started, const Run& how)
{
    if (how.preload.library != grading::Preload::faults)
        return run_program(started, how, {});
    const ReportFile report;
    // The report belongs to the harness's user at first; the program's user must own it before the
    // run, or the preload could not write its counts.
    if (const std::optional<User> user = user_of(how.unprivileged);
        user && ::chown(report.path.c_str(), user->uid, user->gid) != 0)
        fail("chown " + report.path);
    // The counts are read only after run_program has returned, when the program has been reaped
    // and the report is complete.
    Outcome result = run_program(started, how, {"FAULT_REPORT=" + report.path});
    expect_every_fault_injected(report.text(), result);
    return result;
}

}  // namespace harness
