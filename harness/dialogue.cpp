/*
 * Runs one program through a scripted conversation and returns what came of it. The command, the
 * folder and its permissions are settled first, then the child is forked on a pseudo-terminal or
 * on pipes, and from there both channels share one Exchange that step() feeds and drains. Each
 * prompt is searched for in the growing output, and its answer is queued only once it is found.
 * The end has a fixed order: the processes are killed and reaped, and only then are the status and
 * the folder's files read.
 */
#include "dialogue.hpp"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "argv.hpp"
#include "exchange.hpp"
#include "failed.hpp"
#include "folders.hpp"
#include "isolation.hpp"
#include "other_user.hpp"
#include "programs.hpp"
#include "unavailable.hpp"

namespace harness {
namespace {

// What a dialogue is given, as a grader needs it to show it and repeat it.
grading::Given given_of(const std::string& started, const Dialogue& how)
{
    grading::Given given{.program = started, .args = how.args, .files = how.files};
    std::string answers;
    for (const Step& step : how.steps)
        answers += step.answer;
    given.input = answers;
    given.input_kind = how.channel == Channel::terminal ? grading::InputKind::terminal_answers
                                                        : grading::InputKind::pipe_answers;
    given.conditions.input_open_after = !how.end_input;
    return given;
}

}  // namespace

DialogueOutcome converse(const std::string& started, const Dialogue& how)
{
    refuse_a_missing_program(started);
    WorkingFolder folder(how.folder);
    for (const auto& [name, bytes] : how.files)
        write_file(folder.path / name, bytes);
    // As root under isolation, the program runs as the worker's own user.
    const std::optional<User> user = user_of(false);
    std::string executable = started;
    std::vector<std::string> args = how.args;
    std::vector<std::string> no_environment;
    std::vector<std::string> launcher_used = settings().launcher;
    if (user)
        reach_through_copies(*user, executable, args, no_environment, launcher_used);
    const std::vector<std::string> command = command_line(launcher_used, executable, args, {});
    std::vector<std::string> words = command;
    const std::vector<char*> argv = argv_of(words);
    if (user) {
        hand_over(folder.path, *user, true);
        std::vector<std::string> given_files;
        for (const auto& [name, bytes] : how.files)
            given_files.push_back(name);
        check_reachable(*user, needed_by(given_files, executable, command, args.size(), {}, folder.path));
    }
    std::optional<isolation::Enclosure> enclosure;
    if (isolation::setting().mode != isolation::Mode::none)
        enclosure.emplace(isolation::Needs{.command = command,
                                           .case_init = case_init(user),
                                           .folder = folder.path,
                                           .terminal = how.channel == Channel::terminal});
    Exchange x;
    // Standard error is a pipe even when the channel is a terminal, which keeps it out of the
    // transcript where prompts are sought.
    Pipe err = make_pipe();
    if (user)
        hand_over(*user, {err.write_end});

    if (how.channel == Channel::terminal) {
        int controller = -1;
        int terminal = -1;
        if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) {
            // A build chroot may have no pseudo-terminals at all.
            record_unavailable({grading::Unmet::no_terminal});
            fail("openpty");
        }
        // The bytes compared must be the program's own: no echo of what is
        // typed (unless asked for), and no line end turned into carriage
        // return and line feed.
        if (user)
            hand_over(*user, {terminal});
        termios mode{};
        ::tcgetattr(terminal, &mode);
        if (!how.echo)
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(terminal, TCSANOW, &mode);

        x.pid = ::fork();
        if (x.pid < 0)
            fail("fork");
        // A new session comes first: a process can take a controlling terminal only as the leader
        // of a session that has none. It also makes the child the leader of its own process group,
        // which kill_and_reap and what_it_was_doing rely on.
        if (x.pid == 0) {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(err.write_end, STDERR_FILENO);
            ::close(controller);
            ::close(terminal);
            limit_file_size(std::nullopt);
            if (user && !drop_privileges(*user))
                ::_exit(126);
            if (enclosure)
                enclosure->start();
            exec_program(argv.data(), folder.path);
        }
        if (enclosure) {
            x.enclosure = &*enclosure;
            x.pid = enclosure->started(x.pid);
        }
        ::close(terminal);
        // Two descriptors for one terminal: step() tells input from output by descriptor number,
        // and closes the input once the program has exited, while output may still be left to
        // read.
        x.input = ::fcntl(controller, F_DUPFD_CLOEXEC, 0);
        x.output = controller;
        ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    } else {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        if (user)
            hand_over(*user, {in.read_end, out.write_end});
        x.pid = ::fork();
        if (x.pid < 0)
            fail("fork");
        // Child and parent both set the group, so it exists whichever of them runs first, before
        // the exec and before a kill of the group.
        if (x.pid == 0) {
            ::setpgid(0, 0);
            ::dup2(in.read_end, STDIN_FILENO);
            ::dup2(out.write_end, STDOUT_FILENO);
            ::dup2(err.write_end, STDERR_FILENO);
            limit_file_size(std::nullopt);
            if (user && !drop_privileges(*user))
                ::_exit(126);
            if (enclosure)
                enclosure->start();
            exec_program(argv.data(), folder.path);
        }
        ::setpgid(x.pid, x.pid);
        if (enclosure) {
            x.enclosure = &*enclosure;
            x.pid = enclosure->started(x.pid);
        }
        close_fd(in.read_end);
        close_fd(out.write_end);
        x.input = in.write_end;
        x.output = out.read_end;
    }
    close_fd(err.write_end);
    x.error = err.read_end;
    // A long answer could fill the pipe while the program is itself blocked writing output; a
    // blocking write would then leave both waiting for ever.
    set_nonblocking(x.input);

    DialogueOutcome result;
    result.given = given_of(started, how);
    result.given.folder = folder.path;
    add_what_the_folder_holds(result.given, how.folder);
    result.channel = how.channel;
    const auto started_at = Clock::now();
    result.time_limit = time_limit(how.timeout);
    // With a limit of 20 s the deadline is 200 s after the start, one for the whole dialogue and
    // not one for each step.
    const auto deadline = started_at + patience * result.time_limit;
    // Each search starts past the last match, so the same prompt twice needs two appearances: "> "
    // found at 0 moves this to 2.
    std::size_t matched_up_to = 0;
    for (std::size_t i = 0; i < how.steps.size() && result.stalled_step < 0; ++i) {
        const Step& next = how.steps[i];
        std::size_t found = std::string::npos;
        std::size_t seen_bytes = x.out.size();
        auto quiet_since = Clock::now();
        // All the output not yet matched is searched again each time, so a prompt split between
        // two reads is still found. An empty prompt matches at once.
        while ((found = x.out.find(next.prompt, matched_up_to)) == std::string::npos) {
            // A program that waits for its answer has written its prompt
            // before the wait, so what it wrote is all here once it reads:
            // one that reads with the prompt still missing has stalled the
            // dialogue, and waiting out the time limit would show no more.
            if (x.out.size() != seen_bytes) {
                seen_bytes = x.out.size();
                quiet_since = Clock::now();
            } else if (Clock::now() - quiet_since > std::chrono::milliseconds(250)) {
                quiet_since = Clock::now();
                if (what_it_was_doing(x.pid) == grading::Stopped::waiting_for_input) {
                    // Output written just before the read may still be on its way here, so it is
                    // drained in waits of at most 20 ms until a step adds nothing; only then is
                    // the prompt judged missing.
                    while (x.output >= 0 && step(x, std::min(deadline, Clock::now() + 20ms)) &&
                           x.out.size() != seen_bytes)
                        seen_bytes = x.out.size();
                    if (x.out.find(next.prompt, matched_up_to) == std::string::npos) {
                        result.stalled_step = static_cast<int>(i);
                        result.awaited = next.prompt;
                        result.stopped = grading::Stopped::waiting_for_input;
                        break;
                    }
                    continue;
                }
            }
            // The wait ends without the prompt when the program is gone, its output is closed or
            // the deadline has passed; only the last counts as a time-out.
            if (!still_open(x) || x.output < 0 || !step(x, deadline)) {
                result.stalled_step = static_cast<int>(i);
                result.awaited = next.prompt;
                result.timed_out = Clock::now() >= deadline;
                if (result.timed_out)
                    result.stopped = what_it_was_doing(x.pid);
                break;
            }
        }
        if (found == std::string::npos)
            break;
        matched_up_to = found + next.prompt.size();
        x.pending += next.answer;
    }
    if (result.stalled_step < 0) {
        if (how.end_input) {
            // Closing our input descriptor would not end a terminal's input, as the output
            // descriptor keeps the same terminal open; a typed ^D does it, when it comes at the
            // start of a line.
            if (how.channel == Channel::terminal) {
                x.pending += "\x04";  // ^D: end of input, after any answer still queued
                x.close_input_when_written = false;
            } else {
                x.close_input_when_written = true;
            }
        }
        // A program found reading an input that is kept open also counts as timed out, even well
        // before the deadline, with stopped set to waiting_for_input.
        result.timed_out = !wait_for_the_end(x, deadline, !how.end_input, result.stopped);
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at);
    // A program that has already ended keeps its own status through the kill; one still running is
    // recorded as killed by SIGKILL, which leaves exit_status at -1.
    kill_and_reap(x);
    record_status(x, result.exit_status, result.signal);
    if (enclosure && enclosure->stopped_for_its_folder())
        result.given.conditions.folder_grew_past = isolation::folder_limit;
    result.transcript = std::move(x.out);
    result.err = std::move(x.err);
    result.files = files_in(folder.path, result.given.conditions);
    return result;
}

}  // namespace harness
