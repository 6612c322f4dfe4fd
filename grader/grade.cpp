#include "grade.hpp"

#include <algorithm>
#include <clocale>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "case_list.hpp"
#include "exit_status.hpp"
#include "junit.hpp"
#include "own_folder.hpp"
#include "pool.hpp"
#include "programs.hpp"
#include "sandboxing.hpp"
#include "text_report.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

// A failing required case runs a second time: one that does not fail the
// same way again is not to be trusted. A few of them are enough to tell a
// program whose results change.
constexpr std::size_t cases_run_again = 12;

void refuse_a_folder_that_is_not_one(const fs::path& folder)
{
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

// Every file the grader writes is tried before the first case runs.
void try_the_files_to_write(const Options& options)
{
    if (!options.junit)
        return;
    const int fd = ::open(options.junit->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::runtime_error("non riesco a scrivere " + options.junit->string());
    ::close(fd);
}

std::vector<uid_t> users_of(const std::optional<isolation::WorkerUsers>& claimed, int jobs)
{
    if (claimed && claimed->size() < static_cast<std::size_t>(jobs))
        throw std::runtime_error("non trovo " + std::to_string(jobs) +
                                 " utenti senza privilegi liberi per i programmi provati");
    std::vector<uid_t> users;
    for (int job = 0; claimed && job < jobs; ++job)
        users.push_back((*claimed)[static_cast<std::size_t>(job)]);
    return users;
}

std::optional<uid_t> first(const std::vector<uid_t>& users)
{
    return users.empty() ? std::nullopt : std::optional(users.front());
}

Alphabet alphabet_of(const Options& options)
{
    if (options.ascii.value_or(false))
        return Alphabet::ascii;
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8" ? Alphabet::utf8 : Alphabet::ascii;
}

Setting setting_of(const Options& options, const Found& found)
{
    Setting setting;
    setting.alphabet = alphabet_of(options);
    setting.extra = options.extra;
    setting.strict = options.strict;
    setting.folder = options.folder.string();
    setting.programs = options.programs;
    setting.found = &found;
    return setting;
}

// The names of the cases linked in that the options ask for.
std::vector<std::string> registered_cases(const Options& options, const char* self)
{
    std::string name = self;
    int argc = 1;
    std::vector<char*> argv = {name.data()};
    ::testing::InitGoogleTest(&argc, argv.data());
    return cases_to_run(options.long_cases, options.case_patterns);
}

// In the order the cases are listed, whichever worker ran them first.
void put_in_order(std::vector<Case>& cases, const std::vector<std::string>& names)
{
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < names.size(); ++i)
        place[names[i]] = i;
    std::stable_sort(cases.begin(), cases.end(),
                     [&](const Case& a, const Case& b) { return place[a.test] < place[b.test]; });
}

// A case that runs a program not asked for says nothing of the others it
// runs, and is counted as left out; one that runs a missing program is not
// run for any of them.
void leave_out_programs_not_asked(std::vector<Case>& cases, Setting& setting, const Found& found)
{
    const auto asked = [&](const std::string& name) {
        return std::find(setting.programs.begin(), setting.programs.end(), name) != setting.programs.end();
    };
    std::set<std::string> not_asked;
    std::set<std::string> with_missing;
    for (const Case& c : cases) {
        if (!c.program.empty() && !asked(c.program))
            not_asked.insert(c.test);
        else if (found.missing.contains(c.program))
            with_missing.insert(c.test);
    }
    // A case with no program to blame is the grader's own error, and stays.
    for (const Case& c : cases)
        if (not_asked.contains(c.test) && asked(c.program))
            ++setting.left_out[c.program];
    std::erase_if(cases, [&](const Case& c) { return not_asked.contains(c.test); });
    for (Case& c : cases)
        c.not_run = c.not_run || with_missing.contains(c.test);
}

bool failing(const Case& c, const Options& options)
{
    return fails_required(c) || (options.strict && fails_choice(c));
}

// Those stopped by time or by a signal first, where a second run is
// likeliest to differ.
void run_failing_cases_again(std::vector<Case>& cases, Pool& pool, const Found& found, const Options& options)
{
    std::vector<const Case*> failing_cases;
    for (const Case& c : cases)
        if (failing(c, options))
            failing_cases.push_back(&c);
    std::stable_partition(failing_cases.begin(), failing_cases.end(), [](const Case* c) {
        return std::any_of(c->checks.begin(), c->checks.end(), [](const Check& check) {
            return !check.passed && (check.signal != 0 || check.stopped != Stopped::no);
        });
    });
    std::set<std::string> again;
    for (const Case* c : failing_cases)
        if (again.size() < cases_run_again)
            again.insert(c->test);
    if (again.empty())
        return;
    const std::vector<Case> second =
        cases_of(pool.run(std::vector<std::string>(again.begin(), again.end())), found);
    const auto failures = [](const Case& x) {
        std::string key = fails_required(x) ? "f" : "p";
        for (const Check* check : failing_checks(x, false))
            key += check_key(*check);
        return key;
    };
    for (Case& c : cases) {
        if (!again.contains(c.test))
            continue;
        const auto other = std::find_if(second.begin(), second.end(), [&](const Case& s) {
            return s.test == c.test && s.program == c.program;
        });
        c.outcome_changed = other == second.end() || failures(*other) != failures(c);
    }
}

// With --keep, the folder of the first failing check of each failing case
// (of a choice too with --extra), which the grader's folder then keeps.
std::set<fs::path> folders_to_keep(std::vector<Case>& cases, const Options& options)
{
    std::set<fs::path> kept;
    if (!options.keep)
        return kept;
    for (Case& c : cases) {
        if (!failing(c, options) && !(options.extra && fails_choice(c)))
            continue;
        for (const Check& check : c.checks)
            if (!check.passed && check.given && !check.given->folder.empty()) {
                c.kept_folder = check.given->folder.string();
                kept.insert(check.given->folder);
                break;
            }
    }
    return kept;
}

// The report's own words for a terminal that is not UTF-8: the accented
// letters of Italian written as their letter and an apostrophe, as on a
// keyboard without them. The programs' bytes are already \xNN there.
std::string in_ascii(const std::string& text)
{
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"à", "a'"}, {"è", "e'"}, {"é", "e'"}, {"ì", "i'"}, {"ò", "o'"},
        {"ù", "u'"}, {"Ù", "U'"}, {"«", "\""}, {"»", "\""}, {"…", "..."},
    };
    std::string ascii = text;
    for (const auto& [letter, plain] : letters)
        for (std::size_t at = 0; (at = ascii.find(letter, at)) != std::string::npos; at += plain.size())
            ascii.replace(at, letter.size(), plain);
    return ascii;
}

void write_report(const std::vector<Case>& cases, const Setting& setting, const Isolation& isolation)
{
    const std::string text = (isolation.line.empty() ? "" : isolation.line + "\n") + report(cases, setting);
    std::cout << (setting.alphabet == Alphabet::ascii ? in_ascii(text) : text);
}

// Each case the grader could not make says why where a developer looks;
// whether there was one.
bool tell_grader_errors(const std::vector<Case>& cases)
{
    bool any = false;
    for (const Case& c : cases)
        if (grader_error(c)) {
            any = true;
            std::cerr << "verifica-programmi: il caso " << c.test
                      << " non si è potuto provare: " << c.unrecorded_failure << "\n";
        }
    return any;
}

void write_junit(const fs::path& path, const std::vector<Case>& cases, const Setting& setting)
{
    std::ofstream out(path, std::ios::binary);
    out << junit(cases, setting);
    out.close();
    if (!out)
        throw std::runtime_error("non riesco a scrivere " + path.string());
}

}  // namespace

int grade(const Options& options, Found found, const std::vector<std::string>& args, const char* self)
{
    refuse_a_folder_that_is_not_one(options.folder);
    refuse_missing_support_files();
    try_the_files_to_write(options);
    const int jobs = options.jobs > 0 ? options.jobs : cores();
    // As root, each worker runs its programs as a user of its own.
    std::optional<isolation::WorkerUsers> claimed;
    if (!options.no_isolation && ::geteuid() == 0)
        claimed.emplace(jobs);
    const std::vector<uid_t> users = users_of(claimed, jobs);
    const Isolation isolation = isolation_of(options, first(users));
    if (!users.empty())
        refuse_unreachable_commands(found, users.front());
    Setting setting = setting_of(options, found);
    const std::vector<std::string> names = registered_cases(options, self);

    OwnFolder folder(first(users));
    Pool pool(args, folder.path(), jobs, isolation.mode, users);
    std::vector<Case> cases = cases_of(pool.run(names), found);
    put_in_order(cases, names);
    leave_out_programs_not_asked(cases, setting, found);
    run_failing_cases_again(cases, pool, found, options);
    const bool failed = !found.missing.empty() || std::any_of(cases.begin(), cases.end(), [&](const Case& c) {
        return failing(c, options);
    });
    const std::set<fs::path> kept = folders_to_keep(cases, options);

    write_report(cases, setting, isolation);
    const bool trouble = tell_grader_errors(cases);
    if (options.junit)
        write_junit(*options.junit, cases, setting);
    folder.keep_only(kept);
    if (!kept.empty())
        std::cout << "le cartelle dei casi non superati restano in " << folder.path().string() << "\n";
    if (!output_written() || trouble)
        return status_trouble;
    return failed ? status_failed : status_passed;
}

bool output_written()
{
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    std::cerr << "verifica-programmi: non riesco a scrivere sull'uscita standard\n";
    return false;
}

}  // namespace grader
