# Shared by the install and package tests: argument lists, scratch
# folders and the verdicts. Sourced, not run.

# Exit status that CTest reads as "skipped".
readonly skipped=77

fail() {
    echo "FAILED: $*"
    exit 1
}

skip() {
    echo "SKIPPED: $*"
    exit "$skipped"
}

# Splits "--programs a b --pages c d" into the arrays programs and pages.
programs=()
pages=()
read_lists() {
    local into=
    for argument in "$@"; do
        case $argument in
            --programs | --pages) into=$argument ;;
            *)
                case $into in
                    --programs) programs+=("$argument") ;;
                    --pages) pages+=("$argument") ;;
                    *) fail "argument outside a list: $argument" ;;
                esac
                ;;
        esac
    done
}

# The install step cannot run on a partly built tree: it would fail on the
# first missing executable.
require_built_programs() {
    local missing=()
    for program in "${programs[@]}"; do
        [ -x "$program" ] || missing+=("$(basename "$program")")
    done
    [ ${#missing[@]} -eq 0 ] || skip "not built yet: ${missing[*]} (run cmake --build first)"
}

# A scratch folder of this test alone, removed however the test ends.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/packaging.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
}

# Every page must be installed unchanged in $1.
check_pages_in() {
    local folder=$1
    for page in "${pages[@]}"; do
        local installed=$folder/$(basename "$page")
        [ -f "$installed" ] || fail "page missing: $installed"
        cmp "$page" "$installed" || fail "$installed differs from $page"
    done
}

# Every built program must be installed, executable, under its own name in $1.
check_programs_in() {
    local folder=$1
    for program in "${programs[@]}"; do
        local installed=$folder/$(basename "$program")
        [ -f "$installed" ] && [ -x "$installed" ] || fail "program missing or not executable: $installed"
    done
}

# Nothing but the programs and the pages may be installed under $1: the
# list of its files must be exactly the expected one.
check_nothing_else_in() {
    local root=$1 bin=$2 man1=$3
    {
        for program in "${programs[@]}"; do echo "$bin/$(basename "$program")"; done
        for page in "${pages[@]}"; do echo "$man1/$(basename "$page")"; done
    } | LC_ALL=C sort >"$scratch/expected-files"
    (cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/actual-files"
    cmp "$scratch/expected-files" "$scratch/actual-files" \
        || { diff "$scratch/expected-files" "$scratch/actual-files"; fail "files installed that should not be, or missing (diff above)"; }
}
