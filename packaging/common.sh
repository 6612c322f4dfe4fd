# Shared by the install and package tests: argument lists, scratch
# folders and the verdicts. Sourced, not run.

# Exit status that CTest reads as "skipped".
readonly skipped=77

# The programs of the suite, as they are installed.
readonly suite_programs=(girandix.x stringa.x anagrafica.x genvalori.x valmedio.x sillabix.x)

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
    # Without it every path below would start at the root of the machine.
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/packaging.XXXXXX") || fail "no scratch folder under ${TMPDIR:-/tmp}"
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

# Each page of the source tree must be in $1 compressed as gzip -9n
# makes it (see check_gzip_9n), and give back its source unchanged.
check_compressed_pages_in() {
    local folder=$1
    for page in "${pages[@]}"; do
        local installed=$folder/$(basename "$page").gz
        [ -f "$installed" ] || fail "compressed page missing: $installed"
        check_gzip_9n "$installed"
        gzip -dc "$installed" | cmp "$page" - || fail "$installed does not unpack to $page"
    done
}

# $1 must be what gzip -9n writes: a gzip header that stores no file name
# (flags 0) and no time (0), marked as made at the best level (extra
# flags 2). Then the bytes depend on the content alone.
check_gzip_9n() {
    local file=$1
    local header
    header=$(od -An -tx1 -N10 "$file" | tr -d ' \n')
    [ "$header" = 1f8b0800000000000203 ] \
        || fail "$file: gzip header $header, not that of gzip -9n (1f8b0800000000000203)"
    gzip -t "$file" || fail "$file: not a sound gzip file"
}

# Prints "$1/<name>" for the name of each further argument.
paths_in() {
    local folder=$1
    shift
    for file in "$@"; do echo "$folder/$(basename "$file")"; done
}

# The files under $1 must be exactly the relative paths that follow, in any
# order: nothing missing, nothing else.
check_only_files_in() {
    local root=$1
    shift
    printf '%s\n' "$@" | LC_ALL=C sort >"$scratch/expected-files"
    (cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/actual-files"
    cmp -s "$scratch/expected-files" "$scratch/actual-files" \
        || { diff "$scratch/expected-files" "$scratch/actual-files"; fail "files installed that should not be, or missing (diff above)"; }
}

# copy_source_tree <source dir> <folder>: the files of the source tree, as
# git lists them (tracked, and new ones not ignored, changes included),
# into a new folder, which dpkg-buildpackage can build from; outside a git
# checkout, everything but the build trees.
copy_source_tree() {
    local from=$1 to=$2
    mkdir -p "$to" || fail "cannot make $to"
    if git -C "$from" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$from" && git ls-files -z --cached --others --exclude-standard \
            | xargs -0 -r sh -c 'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh \
            | xargs -0 -r cp -a --parents -t "$to") || fail "copying $from to $to"
    else
        (cd "$from" && tar -c --exclude=./build .) | tar -x -C "$to" || fail "copying $from to $to"
    fi
}
