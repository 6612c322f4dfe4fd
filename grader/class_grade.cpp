/*
 * Grades a whole class in one run: the refusals come first, then the learners are listed, their
 * cases run in one Pool, and the results become reports, a table and the files asked for. The
 * vector of Folder made by learners_of is the state shared by all these steps. Settings are
 * matched to it by position, so its order must stay fixed once it is built. A folder that cannot
 * be graded stays in the vector with its reason, and still gets a report and a table row. The
 * check against writing into the class's folder must precede reports_folder, which creates
 * directories.
 */
#include "class_grade.hpp"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "class_table.hpp"
#include "exit_status.hpp"
#include "failure.hpp"
#include "junit.hpp"
#include "own_folder.hpp"
#include "verdict.hpp"

namespace grader {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `folder` or lies in it, links followed as far as they go.
bool inside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    // The file may not exist yet, so only the part of the path that exists has its links resolved;
    // the rest is normalised as text.
    const fs::path whole = fs::weakly_canonical(fs::absolute(path), error);
    const fs::path home = fs::weakly_canonical(fs::absolute(folder), error);
    // The comparison goes by path components, not characters: /a/classe-2 is not inside /a/classe,
    // though the strings begin alike. Reaching the end of `home` means that every component of it
    // was matched.
    return std::mismatch(home.begin(), home.end(), whole.begin(), whole.end()).first == home.end();
}

// The learners' folders stay byte for byte as they were: nothing the
// grader writes goes into the class's folder.
void refuse_writing_into_the_class(const Options& options)
{
    for (const auto& file : {options.output_dir, options.csv, options.html, options.junit})
        if (file && inside(*file, *options.class_folder))
            throw UsageError(file->string() +
                             " è nella cartella della classe, che resta com'è: scegline "
                             "un'altra");
}

// The folder of the learners' reports: --output-dir, or a new one beside
// the class's, named after it.
fs::path reports_folder(const Options& options)
{
    std::error_code error;
    if (options.output_dir) {
        // The error of this call is not what decides: the test below accepts a folder that was
        // already there and refuses a plain file of that name.
        fs::create_directories(*options.output_dir, error);
        if (!fs::is_directory(*options.output_dir, error))
            throw std::runtime_error("non riesco a creare la cartella " + options.output_dir->string());
        return *options.output_dir;
    }
    // Links, dots and a final slash are resolved before the suffix is added: given /x/classe/. the
    // reports go to /x/classe-resoconti, beside the class and not in it.
    const fs::path whole = fs::canonical(*options.class_folder, error);
    if (error)
        throw std::runtime_error("non riesco a leggere la cartella " + options.class_folder->string());
    const std::string base = whole.string() + "-resoconti";
    for (int n = 1; n <= 999; ++n) {
        fs::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // Making the folder is itself the test that the name is free, so two runs at once cannot
        // take the same one. Reports of earlier runs are left alone: the second run gets
        // -resoconti-2, the third -resoconti-3.
        if (::mkdir(candidate.c_str(), 0777) == 0)
            return candidate;
        // Only a name already taken is worth another try; a reason such as a missing permission
        // would hold for the next names too.
        if (errno != EEXIST)
            break;
    }
    throw std::runtime_error("non riesco a creare la cartella " + base + " né un'altra accanto");
}

// The single files only; the folder of the reports is left to reports_folder.
std::vector<fs::path> files_to_write(const Options& options)
{
    std::vector<fs::path> files;
    for (const auto& file : {options.csv, options.html, options.junit})
        if (file)
            files.push_back(*file);
    return files;
}

// Why a learner's entry cannot be graded, or "".
std::string why_not_gradable(const fs::path& path)
{
    std::error_code error;
    const fs::file_status itself = fs::symlink_status(path, error);
    // The first status is of the entry itself, the second of what it leads to. A dangling link is
    // told apart first, since it would also fail the folder test below and get a less precise
    // reason.
    const fs::file_status target = fs::status(path, error);
    if (fs::is_symlink(itself) && !fs::exists(target))
        return "è un collegamento a niente";
    if (!fs::is_directory(target))
        return "non è una cartella";
    // Reading is needed to list the folder and execution to enter it, so both are asked for.
    if (::access(path.c_str(), R_OK | X_OK) != 0)
        return "la cartella non si può leggere";
    return "";
}

// Falls back to 80 columns when the output is no terminal or the terminal gives its width as 0.
std::size_t terminal_columns()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// On a terminal only, the progress line written over itself.
Progress progress_on_terminal(const std::vector<Folder>& folders, Alphabet alphabet)
{
    if (::isatty(STDOUT_FILENO) == 0)
        return {};
    // The progress callback uses batch numbers as indexes into this list, so they must count
    // gradable folders only: with A, B and C, where B cannot be graded, batch 1 is C.
    std::vector<std::string> graded;
    for (const Folder& folder : folders)
        if (folder.cannot_be_graded.empty())
            graded.push_back(folder.learner);
    // The names are captured by value because the callback outlives this function and its local
    // list.
    return [graded, alphabet](const std::vector<std::size_t>& running, std::size_t done) {
        std::vector<std::string> now;
        now.reserve(running.size());
        for (const std::size_t batch : running)
            now.push_back(graded[batch]);
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what a longer line left behind. With no newline written, the flush is what makes it
        // appear at once.
        std::cout << "\r" << class_progress_line(done, graded.size(), now, alphabet, terminal_columns())
                  << "\x1b[K" << std::flush;
    };
}

// Without a callback nothing was drawn, and no escape sequence may end up in a redirected output.
void clear_progress(const Progress& progress)
{
    if (progress)
        std::cout << "\r\x1b[K";
}

// Every failing case of one class, the same difference once, with the
// others that show it.
void add_failing_cases(Cell& cell, const std::vector<const Case*>& cases, bool choices,
                       const Setting& setting)
{
    for (const std::vector<const Case*>& members : same_differences(cases, choices, setting)) {
        FailingCase shown = failing_case(*members.front(), choices, setting);
        for (std::size_t i = 1; i < members.size(); ++i)
            shown.also_in.push_back(members[i]->test);
        cell.failing.push_back(std::move(shown));
    }
}

// Fills one cell of the table from the learner's cases of this program, kept in the order they
// have in the folder.
Cell cell_of_program(const Folder& folder, const std::string& program, const Setting& setting,
                     const Options& options)
{
    std::vector<const Case*> mine;
    for (const Case& c : folder.cases)
        if (c.program == program)
            mine.push_back(&c);
    const Counts counts = count(mine);
    Cell cell;
    cell.program = program;
    cell.not_run = counts.not_run;
    // The cases not run are set before this return, so a missing program still tells how many they
    // were; its other counts stay at their defaults.
    if (const auto missing = folder.found.missing.find(program); missing != folder.found.missing.end()) {
        cell.missing = true;
        cell.missing_line = missing->second;
        return cell;
    }
    cell.required = {.passed = counts.required_passed, .total = counts.required};
    // The pair holds the total first and the passed second, the reverse of the order here: a pair
    // of 5 and 3 becomes 3 passed out of 5.
    for (const auto& [kind, tally] : counts.by_kind)
        cell.choices[kind] = {.passed = tally.second, .total = tally.first};
    cell.skipped = counts.skipped;
    const auto first =
        std::find_if(mine.begin(), mine.end(), [](const Case* c) { return fails_required(*c); });
    if (first != mine.end())
        cell.first_failing = (*first)->test;
    add_failing_cases(cell, mine, false, setting);
    // Failing choices are listed only under these options, but their counts above are filled in
    // whatever the options.
    if (options.extra || options.strict)
        add_failing_cases(cell, mine, true, setting);
    return cell;
}

// The class as its writers take it; the page and the CSV file are UTF-8
// whatever the terminal.
ClassTable class_table_of(const std::vector<Folder>& folders, const Options& options)
{
    ClassTable table;
    table.folder = options.class_folder->string();
    table.programs = options.programs;
    for (const Folder& folder : folders) {
        LearnerRow row;
        row.name = folder.learner;
        row.cannot_be_graded = !folder.cannot_be_graded.empty();
        row.cannot_be_graded_line = folder.cannot_be_graded;
        // A folder that cannot be graded gets a row without cells, so readers must look at this
        // flag before they count on finding one.
        if (!row.cannot_be_graded) {
            Setting setting = setting_of(options, folder);
            setting.alphabet = Alphabet::utf8;
            for (const std::string& program : table.programs)
                row.cells.push_back(cell_of_program(folder, program, setting, options));
        }
        table.learners.push_back(std::move(row));
    }
    return table;
}

// Each learner's report as a run on their folder alone prints it, or the
// line that says why their folder cannot be graded.
void write_reports(const fs::path& reports, const std::vector<Folder>& folders,
                   const std::vector<Setting>& settings, const Isolation& isolation)
{
    // `settings` must hold one entry for each folder, in the same order. Learner names are entries
    // of one directory, so no two reports share a file name.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const Folder& folder = folders[i];
        const std::string why = "verifica-programmi: " + folder.path.string() +
                                " non si può verificare: " + folder.cannot_be_graded + "\n";
        write_whole_file(reports / (folder.learner + ".txt"),
                         !folder.cannot_be_graded.empty()
                             ? (settings[i].alphabet == Alphabet::ascii ? in_ascii(why) : why)
                             : report_text(folder, settings[i], isolation));
    }
}

}  // namespace

// Plain files and dangling links are kept as learners too, with their reason, so that a misplaced
// hand-in shows up in the table.
std::vector<Folder> learners_of(const Options& options)
{
    const fs::path class_folder = fs::absolute(*options.class_folder).lexically_normal();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(class_folder, error), end; !error && entry != end;
         entry.increment(error))
        if (const std::string name = entry->path().filename().string(); !name.starts_with('.'))
            names.push_back(name);
    // An error halfway through the listing also ends the loop. It is refused here, or a part of
    // the class would pass for the whole.
    if (error)
        throw std::runtime_error("non riesco a leggere la cartella " + options.class_folder->string());
    if (names.empty())
        throw std::runtime_error("nella cartella " + options.class_folder->string() +
                                 " non c'è la cartella di nessuno studente");
    std::sort(names.begin(), names.end());
    std::vector<Folder> folders;
    for (const std::string& name : names) {
        Folder folder;
        folder.learner = name;
        folder.path = class_folder / name;
        folder.cannot_be_graded = why_not_gradable(folder.path);
        if (folder.cannot_be_graded.empty()) {
            // The programs are looked for with a copy of the options that points to this learner's
            // folder, as if it were graded alone.
            Options own = options;
            own.folder = folder.path;
            folder.found = find_programs(own);
        }
        folders.push_back(std::move(folder));
    }
    return folders;
}

int grade_class(const Options& options, const std::vector<std::string>& args, const char* self)
{
    refuse_a_folder_that_is_not_one(*options.class_folder);
    refuse_missing_support_files();
    refuse_writing_into_the_class(options);
    std::vector<Folder> folders = learners_of(options);
    // Tried before any case runs, so that a path that cannot be written stops the run early and
    // not after the long work.
    try_the_files_to_write(files_to_write(options));
    const fs::path reports = reports_folder(options);
    const int jobs = options.jobs > 0 ? options.jobs : default_jobs();
    // Declared out here so that what worker_users puts in it lasts until the end; being destroyed
    // in reverse order, the pool and its folder go before it.
    std::optional<isolation::WorkerUsers> claimed;
    const std::vector<uid_t> users = worker_users(claimed, options, jobs);
    const Isolation isolation = isolation_of(options, first(users));
    if (!users.empty())
        for (Folder& folder : folders)
            refuse_unreachable_commands(folder.found, users.front());
    const std::vector<std::string> names = registered_cases(options, self);
    const Alphabet alphabet = alphabet_of(options);

    OwnFolder own(first(users));
    Pool pool(own.path(), jobs, isolation.mode, users);
    const Progress progress = progress_on_terminal(folders, alphabet);
    run_cases(pool, folders, names, args, options, progress);
    // Must come before anything reads the results: the reports, the table and the exit status all
    // use the folders as this second run leaves them.
    run_failing_cases_again(pool, folders, args, options);
    clear_progress(progress);
    const std::set<fs::path> kept = folders_to_keep(folders, options);

    std::vector<Setting> settings;
    settings.reserve(folders.size());
    for (const Folder& folder : folders)
        settings.push_back(setting_of(options, folder));
    write_reports(reports, folders, settings, isolation);
    const ClassTable table = class_table_of(folders, options);
    const std::string text = (isolation.line.empty() ? "" : isolation.line + "\n") +
                             class_table_text(table, alphabet) + "il resoconto di ogni studente è in " +
                             reports.string() + "\n";
    std::cout << (alphabet == Alphabet::ascii ? in_ascii(text) : text);
    // Kept for the exit status instead of returning at once, so the files asked for are still
    // written.
    const bool trouble = tell_grader_errors(folders);
    if (options.csv)
        write_whole_file(*options.csv, class_csv(table));
    if (options.html)
        write_whole_file(*options.html, class_page(table));
    if (options.junit) {
        // These entries point into `folders` and `settings`, so neither vector may grow or be
        // reordered until the file is written. Folders that cannot be graded are left out.
        std::vector<JunitFolder> graded;
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (folders[i].cannot_be_graded.empty())
                graded.push_back(
                    {.learner = folders[i].learner, .cases = &folders[i].cases, .setting = &settings[i]});
        write_whole_file(*options.junit, junit(graded));
    }
    own.keep_only(kept);
    if (!kept.empty())
        std::cout << "le cartelle dei casi non superati restano in " << own.path().string() << "\n";
    // Trouble comes before failed cases: a run that had both returns status_trouble, since its
    // results may be incomplete.
    if (!output_written() || trouble)
        return status_trouble;
    const bool failed = std::any_of(folders.begin(), folders.end(),
                                    [&](const Folder& folder) { return any_failure(folder, options); });
    return failed ? status_failed : status_passed;
}

}  // namespace grader
