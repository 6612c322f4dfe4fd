#!/usr/bin/env bash
# cmake --install of the build tree into a scratch prefix gives every
# program in bin/ and every manual page, uncompressed, in man1/: the files
# that only the Debian package holds are not installed.
# Usage: install_test.sh <cmake> <build dir> <bindir> <mandir> --programs <files>... --pages <files>...
set -u
source "$(dirname "$0")/common.sh"

cmake=$1 build=$2 bindir=$3 mandir=$4
shift 4
read_lists "$@"
require_built_programs
make_scratch

"$cmake" --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 \
    || { cat "$scratch/install.log"; fail "cmake --install"; }

check_programs_in "$scratch/prefix/$bindir"
check_pages_in "$scratch/prefix/$mandir/man1"
mapfile -t expected < <(paths_in "$bindir" "${programs[@]}"; paths_in "$mandir/man1" "${pages[@]}")
check_only_files_in "$scratch/prefix" "${expected[@]}"
echo "installed ${#programs[@]} programs and ${#pages[@]} pages"
