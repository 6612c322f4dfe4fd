/*
 * Carries out a grading step by step over a list of Folder values. The checks on folders, support
 * files and output files throw before work is wasted on them. run_cases sends one batch a folder
 * to the Pool and turns the returned events into that folder's cases, sorted and with unasked
 * programs left out. run_failing_cases_again and folders_to_keep work on those cases afterwards
 * and mark them in place, so both need run_cases to have filled them. The remaining functions turn
 * the result into text, error lines and files, and check that the writing succeeded.
 */
#include "steps.hpp"

#include <algorithm>
#include <clocale>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "case_list.hpp"
#include "programs.hpp"
#include "text_report.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

// A failing required case runs a second time; a few of them are enough to
// tell a program whose results change.
constexpr std::size_t cases_run_again = 12;

// The workers' command line for a folder: the grader's own, and for a
// learner the learner's folder.
std::vector<std::string> args_for(const Folder& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> words = args;
    if (!folder.learner.empty())
        words.insert(words.end(), {"--cartella-interna", folder.path.string()});
    return words;
}

// In the order the cases are listed, whichever worker ran them first.
void put_in_order(std::vector<Case>& cases, const std::vector<std::string>& names)
{
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < names.size(); ++i)
        place[names[i]] = i;
    // The sort is stable because one test can give several cases, one a program, with equal
    // places: these keep the order cases_of gave them.
    std::stable_sort(cases.begin(), cases.end(),
                     [&](const Case& a, const Case& b) { return place[a.test] < place[b.test]; });
}

// A case that runs a program not asked for says nothing of the others it
// runs, and is counted as left out; one that runs a missing program is not
// run for any of them.
void leave_out_programs_not_asked(Folder& folder, const Options& options)
{
    const auto asked = [&](const std::string& name) {
        return std::find(options.programs.begin(), options.programs.end(), name) != options.programs.end();
    };
    // Both sets hold test names, not programs, and are complete before anything is counted or
    // erased, since one case of a test decides for all of its cases. If a test runs A and B and
    // only A is asked for, B's case puts the test in `not_asked`, A's count in `left_out` rises by
    // one, and both cases go.
    std::set<std::string> not_asked;
    std::set<std::string> with_missing;
    for (const Case& c : folder.cases) {
        if (!c.program.empty() && !asked(c.program))
            not_asked.insert(c.test);
        else if (folder.found.missing.contains(c.program))
            with_missing.insert(c.test);
    }
    // A case with no program to blame is the grader's own error, and stays.
    for (const Case& c : folder.cases)
        if (not_asked.contains(c.test) && asked(c.program))
            ++folder.left_out[c.program];
    std::erase_if(folder.cases, [&](const Case& c) { return not_asked.contains(c.test); });
    // A missing program marks every remaining case of its test, those of the programs that are
    // there included.
    for (Case& c : folder.cases)
        c.not_run = c.not_run || with_missing.contains(c.test);
}

// The cases of a folder to run again: those stopped by time or by a signal
// first, where a second run is likeliest to differ.
std::set<std::string> cases_to_run_again(const Folder& folder, const Options& options)
{
    // The pointers look into folder.cases, which must not grow or shrink until the names are taken
    // out.
    std::vector<const Case*> failing_cases;
    for (const Case& c : folder.cases)
        if (failing(c, options))
            failing_cases.push_back(&c);
    // The partition is stable, so within each half the cases stay in listed order and the choice
    // is the same for the same results.
    std::stable_partition(failing_cases.begin(), failing_cases.end(), [](const Case* c) {
        return std::any_of(c->checks.begin(), c->checks.end(), [](const Check& check) {
            return !check.passed && (check.signal != 0 || check.stopped != Stopped::no);
        });
    });
    // The limit counts different tests: two programs failing in one test take one place. With 5
    // tests stopped by time or a signal and 25 others failing, the 5 go in, then the first 7 of
    // the others, which makes 12.
    std::set<std::string> again;
    for (const Case* c : failing_cases)
        if (again.size() < cases_run_again)
            again.insert(c->test);
    return again;
}

// What tells the failures of a case from those of another run of it.
std::string failures_of(const Case& c)
{
    // The letter still tells a failed case from a passed one when no failing check is there to add
    // a key. Failing choices are not part of the text, so a difference in them alone does not
    // count as a changed outcome.
    std::string key = fails_required(c) ? "f" : "p";
    for (const Check* check : failing_checks(c, false))
        key += check_key(*check);
    return key;
}

}  // namespace

void refuse_a_folder_that_is_not_one(const fs::path& folder)
{
    // The overloads that take an error code do not throw the library's own exception, so the
    // caller gets one of the messages below.
    std::error_code error;
    if (fs::is_directory(folder, error))
        return;
    if (fs::exists(folder, error))
        throw std::runtime_error(folder.string() + " non è una cartella");
    throw std::runtime_error("la cartella " + folder.string() + " non c'è");
}

void refuse_missing_support_files()
{
    std::error_code error;
    if (!fs::is_directory(harness::support_path(), error))
        throw std::runtime_error("mancano i file di supporto dei casi, in " + harness::support_path());
}

void try_the_files_to_write(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        // Opened without O_TRUNC, so a file from an earlier grading keeps its contents if this one
        // stops before writing. One that was not there is created, and stays behind empty.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            throw std::runtime_error("non riesco a scrivere " + file.string());
        ::close(fd);
    }
}

std::vector<uid_t> worker_users(std::optional<isolation::WorkerUsers>& claimed, const Options& options,
                                int jobs)
{
    // An empty list means that the programs do not run as users of their own; first() turns it
    // into an absent user.
    if (options.no_isolation || ::geteuid() != 0)
        return {};
    claimed.emplace(jobs);
    // Fewer users than jobs would leave a worker without one of its own, and the indexing below
    // would run past the end.
    if (claimed->size() < static_cast<std::size_t>(jobs))
        throw std::runtime_error("non trovo " + std::to_string(jobs) +
                                 " utenti senza privilegi liberi per i programmi provati");
    std::vector<uid_t> users;
    users.reserve(static_cast<std::size_t>(jobs));
    // The position is the job's number: user 0 belongs to job 0, and so on.
    for (int job = 0; job < jobs; ++job)
        users.push_back((*claimed)[static_cast<std::size_t>(job)]);
    return users;
}

std::optional<uid_t> first(const std::vector<uid_t>& users)
{
    return users.empty() ? std::nullopt : std::optional(users.front());
}

std::vector<std::string> registered_cases(const Options& options, const char* self)
{
    // GoogleTest is given the program's name alone, so it never sees the grader's own options. It
    // takes writable strings, hence the copy. The call comes before the cases are listed because
    // it is also what registers parameterised tests.
    std::string name = self;
    int argc = 1;
    std::vector<char*> argv = {name.data()};
    ::testing::InitGoogleTest(&argc, argv.data());
    return cases_to_run(options.long_cases, options.case_patterns);
}

Alphabet alphabet_of(const Options& options)
{
    if (options.ascii.value_or(false))
        return Alphabet::ascii;
    // A program starts in the "C" locale, where nl_langinfo would not tell the terminal's
    // encoding; this call takes it from the environment. Only LC_CTYPE is set, so number formats
    // do not change.
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8" ? Alphabet::utf8 : Alphabet::ascii;
}

Setting setting_of(const Options& options, const Folder& folder)
{
    Setting setting;
    setting.alphabet = alphabet_of(options);
    setting.extra = options.extra;
    setting.strict = options.strict;
    setting.folder = folder.path.string();
    setting.programs = options.programs;
    // The folder must outlive the setting and stay where it is: adding to the vector that holds it
    // could move it and leave this pointer dangling.
    setting.found = &folder.found;
    setting.left_out = folder.left_out;
    return setting;
}

void run_cases(Pool& pool, std::vector<Folder>& folders, const std::vector<std::string>& names,
               const std::vector<std::string>& args, const Options& options, const Progress& progress)
{
    // The two vectors grow together, so batch i belongs to graded[i]. Folders that cannot be
    // graded are skipped, so an index here is not an index into `folders`.
    std::vector<Batch> batches;
    std::vector<Folder*> graded;
    for (Folder& folder : folders)
        if (folder.cannot_be_graded.empty()) {
            batches.push_back({args_for(folder, args), names});
            graded.push_back(&folder);
        }
    const std::vector<std::vector<Event>> events = pool.run(batches, progress);
    for (std::size_t i = 0; i < graded.size(); ++i) {
        Folder& folder = *graded[i];
        // Each run replaces the folder's cases, whereas the counts in `left_out` are added to, so
        // a second call on the same folder would count them twice.
        folder.cases = cases_of(events[i], folder.found);
        put_in_order(folder.cases, names);
        leave_out_programs_not_asked(folder, options);
    }
}

bool failing(const Case& c, const Options& options)
{
    return fails_required(c) || (options.strict && fails_choice(c));
}

bool any_failure(const Folder& folder, const Options& options)
{
    return !folder.cannot_be_graded.empty() || !folder.found.missing.empty() ||
           std::any_of(folder.cases.begin(), folder.cases.end(),
                       [&](const Case& c) { return failing(c, options); });
}

void run_failing_cases_again(Pool& pool, std::vector<Folder>& folders, const std::vector<std::string>& args,
                             const Options& options)
{
    // The three vectors grow in step, one entry for each folder with something to run again; a
    // folder without cases gives no names and is passed over.
    std::vector<Batch> batches;
    std::vector<Folder*> again_in;
    std::vector<std::set<std::string>> again;
    for (Folder& folder : folders) {
        std::set<std::string> names = cases_to_run_again(folder, options);
        if (names.empty())
            continue;
        // The names are copied into the batch before the set itself is moved into `again` below,
        // so these two steps cannot change places.
        batches.push_back({args_for(folder, args), std::vector<std::string>(names.begin(), names.end())});
        again_in.push_back(&folder);
        again.push_back(std::move(names));
    }
    if (batches.empty())
        return;
    const std::vector<std::vector<Event>> events = pool.run(batches);
    for (std::size_t i = 0; i < again_in.size(); ++i) {
        const std::vector<Case> second = cases_of(events[i], again_in[i]->found);
        // The second run only marks the cases; the checks and the ending of the first run are the
        // ones that stay.
        for (Case& c : again_in[i]->cases) {
            if (!again[i].contains(c.test))
                continue;
            const auto other = std::find_if(second.begin(), second.end(), [&](const Case& s) {
                return s.test == c.test && s.program == c.program;
            });
            // A case missing from the second run counts as changed. Each program of a repeated
            // test is compared, even one that passed: if it passes first and then fails a required
            // check, the texts start with p and f, and it is marked.
            c.outcome_changed = other == second.end() || failures_of(*other) != failures_of(c);
        }
    }
}

std::set<fs::path> folders_to_keep(std::vector<Folder>& folders, const Options& options)
{
    std::set<fs::path> kept;
    if (!options.keep)
        return kept;
    for (Folder& folder : folders)
        for (Case& c : folder.cases) {
            // With --extra, a failing choice has its folder kept although it does not make the
            // case count as failing.
            if (!failing(c, options) && !(options.extra && fails_choice(c)))
                continue;
            for (const Check& check : c.checks)
                if (!check.passed && check.given && !check.given->folder.empty()) {
                    c.kept_folder = check.given->folder.string();
                    // Cases that share a folder add it to the set once, while each carries its own
                    // mark.
                    kept.insert(check.given->folder);
                    break;
                }
        }
    return kept;
}

std::string report_text(const Folder& folder, const Setting& setting, const Isolation& isolation)
{
    // The isolation line is joined on before the conversion, so its accented letters are rewritten
    // along with the report's.
    const std::string text =
        (isolation.line.empty() ? "" : isolation.line + "\n") + report(folder.cases, setting);
    return setting.alphabet == Alphabet::ascii ? in_ascii(text) : text;
}

std::string in_ascii(const std::string& text)
{
    // The accented letters of Italian written as their letter and an
    // apostrophe, as on a keyboard without them. The programs' bytes are
    // already \xNN there.
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"à", "a'"}, {"è", "e'"}, {"é", "e'"}, {"ì", "i'"}, {"ò", "o'"},
        {"ù", "u'"}, {"Ù", "U'"}, {"«", "\""}, {"»", "\""}, {"…", "..."},
    };
    std::string ascii = text;
    // Lengths are in bytes: è takes two in UTF-8 and becomes the two of e', while … takes three
    // and becomes three dots. The search goes on after the replacement, so what was just written
    // is not looked at again for the same letter.
    for (const auto& [letter, plain] : letters)
        for (std::size_t at = 0; (at = ascii.find(letter, at)) != std::string::npos; at += plain.size())
            ascii.replace(at, letter.size(), plain);
    return ascii;
}

bool tell_grader_errors(const std::vector<Folder>& folders)
{
    bool any = false;
    for (const Folder& folder : folders)
        for (const Case& c : folder.cases)
            if (grader_error(c)) {
                // The loop goes on after the first error, so each one is told before the answer is
                // returned.
                any = true;
                std::cerr << "verifica-programmi: il caso " << c.test
                          << (folder.learner.empty() ? "" : " di " + folder.learner)
                          << " non si è potuto provare: " << c.unrecorded_failure << "\n";
            }
    return any;
}

void write_whole_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing comes before the test because the last bytes may leave the buffer only then, and a
    // full disk would show no sooner.
    out.close();
    if (!out)
        throw std::runtime_error("non riesco a scrivere " + path.string());
}

bool output_written()
{
    // C++ and C streams are both flushed, since text may wait in either buffer; ferror also
    // catches a write to stdout that failed earlier, which a successful flush would not reveal.
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    std::cerr << "verifica-programmi: non riesco a scrivere sull'uscita standard\n";
    return false;
}

}  // namespace grader
