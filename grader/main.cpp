// verifica-programmi: the black-box cases of this project run against the
// six programs of any folder, and a report of every byte that differs.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "class_grade.hpp"
#include "exit_status.hpp"
#include "grade.hpp"
#include "options.hpp"
#include "programs_found.hpp"
#include "steps.hpp"
#include "worker.hpp"

// Picks one of the ways to run from the options and turns whatever is thrown into status_trouble.
// The whole command line is parsed first, so --help beside an unknown option is still an error.
int main(int argc, char** argv)
{
    using namespace grader;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const Options options = parse_options(args);
        if (options.help) {
            std::cout << usage_text();
            return output_written() ? status_passed : status_trouble;
        }
        if (options.version) {
            std::cout << "verifica-programmi " PROJECT_VERSION "\n";
            return output_written() ? status_passed : status_trouble;
        }
        // Asked before class_folder, so a command line that holds both options runs as a worker
        // and does not start another class grading.
        if (options.worker_cases)
            return work(options, find_programs(options), argv[0]);
        if (options.class_folder)
            return grade_class(options, args, argv[0]);
        return grade(options, find_programs(options), args, argv[0]);
    } catch (const UsageError& error) {
        // UsageError is itself a std::exception, so this handler must stay first or the hint about
        // --help would be lost.
        std::cerr << "verifica-programmi: " << error.what() << "\n"
                  << "Prova «verifica-programmi --help» per sapere di più.\n";
        return status_trouble;
    } catch (const std::exception& error) {
        std::cerr << "verifica-programmi: " << error.what() << "\n";
        return status_trouble;
    }
}
