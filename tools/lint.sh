#!/usr/bin/env bash
# The static checks of the sources, as CI runs them:
#   tools/lint.sh tidy          clang-tidy (.clang-tidy) over the programs, text_io/, harness/,
#                               cases/ and grader/
#   tools/lint.sh cppcheck      cppcheck over the same sources
#   tools/lint.sh format-check  clang-format --dry-run -Werror over every C and C++ source
#   tools/lint.sh format        clang-format -i over the same files: formats them in place
#   tools/lint.sh               tidy, cppcheck and format-check, one after the other
# Every C and C++ source means each *.c, *.h, *.cpp and *.hpp file of the
# repository that git tracks or would track (outside git: every one
# outside build/), but for grader/tests/faithful/: programs written as a
# learner writes them, in a learner's style, which the grader's tests use
# as they are.
# LINT_JOBS=N bounds the parallel clang-tidy runs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${LINT_JOBS:-$(nproc)}
# A build tree of its own, only configured: its compile_commands.json
# gives clang-tidy and cppcheck the flags of every program, of text_io/,
# and of the grader with the harness, its support files and the cases it
# is built from; nothing else (not ctest's tests, not the grader's tests
# with their learner-style fixtures, not the benchmarks).
lint_build=build/lint

require() {
    command -v "$1" >/dev/null || { echo "$1 is not installed (Debian package $2)"; exit 1; }
}

configure_lint_build() {
    cmake -S . -B "$lint_build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >"$lint_build.log" 2>&1 \
        || { cat "$lint_build.log"; exit 1; }
}

# The sources that the lint build compiles, one a line.
compiled_sources() {
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$lint_build/compile_commands.json" | sort -u
}

all_c_and_cpp_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.c' '*.h' '*.cpp' '*.hpp' \
            ':(exclude)grader/tests/faithful/'
    else
        find . \( -path ./build -o -path ./grader/tests/faithful \) -prune -o -type f \
            \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print | sed 's|^\./||' | LC_ALL=C sort
    fi
}

run_tidy() {
    require clang-tidy clang-tidy
    configure_lint_build
    echo "+ clang-tidy ($(clang-tidy --version | sed -n 's/.*LLVM version //p')), $jobs at a time"
    # Each run counts the warnings it found in system headers and left out:
    # those lines say nothing.
    compiled_sources | xargs -P "$jobs" -n 1 clang-tidy --quiet -p "$lint_build" \
        2> >(grep -Ev '^[0-9]+ warnings? generated\.$' >&2)
}

run_cppcheck() {
    require cppcheck cppcheck
    configure_lint_build
    echo "+ $(cppcheck --version)"
    # --error-exitcode: any finding fails the run.
    cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
        --library=googletest --std=c++20 --quiet -j "$jobs" --project="$lint_build/compile_commands.json"
}

# .clang-format describes the style for clang-format 14; another version
# may lay some lines out otherwise.
announce_format() {
    require clang-format clang-format
    local version
    version=$(clang-format --version)
    echo "+ $version"
    [[ $version == *"version 14."* ]] || echo "note: CI uses clang-format 14; this one may disagree with it"
}

run_format_check() {
    announce_format
    all_c_and_cpp_sources | xargs clang-format --dry-run -Werror
}

run_format() {
    announce_format
    all_c_and_cpp_sources | xargs clang-format -i
}

case ${1:-all} in
    tidy) run_tidy ;;
    cppcheck) run_cppcheck ;;
    format-check) run_format_check ;;
    format) run_format ;;
    all) run_tidy && run_cppcheck && run_format_check ;;
    *) echo "Usage: tools/lint.sh [tidy | cppcheck | format-check | format]"; exit 1 ;;
esac
