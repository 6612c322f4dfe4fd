#!/usr/bin/env bash
# cpack makes the .deb of the suite, with every folder 0755 and a Depends:
# field naming libc6, libgcc-s1 and libstdc++6, never a package of another
# machine (a cross toolchain's, a multilib one, one qualified with an
# architecture). Unpacked into a scratch root it gives every program, every
# page compressed with gzip -9n, the changelog (its latest entry for the
# package's version) and the licence of LICENSE in the machine-readable
# copyright format, and nothing else; each unpacked program runs once (under
# the emulator, for a cross build); and lintian, where installed, reports no
# error and no warning, with no overrides (at its informational level it
# still notes the compiler's .comment section and the hardening options,
# -z now and _FORTIFY_SOURCE, that the build does not use).
# Usage: deb_test.sh <cpack> <CPackConfig.cmake> <prefix> <bindir> <mandir> <LICENSE>
#                    --programs <files>... --pages <files>... [--launcher <words>...]
#        deb_test.sh --arguments-from <file with those arguments, one a line>
set -u
source "$(dirname "$0")/common.sh"

if [ "${1:-}" = --arguments-from ]; then
    [ -f "$2" ] || skip "no $2: the cross build is not configured yet"
    mapfile -t arguments <"$2"
    set -- "${arguments[@]}"
fi
cpack=$1 config=$2 prefix=$3 bindir=$4 mandir=$5 license=$6
shift 6
read_lists "$@"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed (Debian package dpkg)"
require_built_programs
make_scratch

# cpack writes its work files and the package under -B, not in the build tree.
# Its umask would leave the folders it makes group-writable: the folders in
# the package must be 0755 all the same.
(umask 002 && "$cpack" -G DEB --config "$config" -B "$scratch/package") >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$scratch/cpack.log"; fail "no single .deb made"; }
deb=${debs[0]}
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends
package=$(dpkg-deb --field "$deb" Package)
version=$(dpkg-deb --field "$deb" Version)

# The package needs the C and C++ runtime of the machine it is for: the
# packages of that name, never a cross toolchain's or a multilib one, nor
# one qualified with an architecture. (lintian checks that the programs are
# of the package's architecture.)
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libgcc-s1 libstdc++6; do
    [[ ", $depends," =~ ", $library"[\ ,] ]] || fail "Depends: does not name $library: $depends"
done
[[ ! $depends =~ -cross|lib32|: ]] || fail "Depends: names a package of another machine: $depends"

dpkg-deb -c "$deb" | awk '/^d/ && $1 != "drwxr-xr-x"' >"$scratch/folder-modes"
[ ! -s "$scratch/folder-modes" ] || { cat "$scratch/folder-modes"; fail "folders not 0755 in the package"; }

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
bin=${prefix#/}/$bindir
man1=${prefix#/}/$mandir/man1
doc=${prefix#/}/share/doc/$package
check_programs_in "$root/$bin"
check_compressed_pages_in "$root/$man1"
mapfile -t expected < <(
    paths_in "$bin" "${programs[@]}"
    paths_in "$man1" "${pages[@]/%/.gz}"
    paths_in "$doc" copyright changelog.gz)
check_only_files_in "$root" "${expected[@]}"

# The changelog's latest entry is the version of the package.
check_gzip_9n "$root/$doc/changelog.gz"
top_entry=$(gzip -dc "$root/$doc/changelog.gz" | head -n 1)
[[ $top_entry == "$package ($version) "* ]] \
    || fail "changelog starts with '$top_entry', not with $package ($version)"

# The copyright file is in the machine-readable format, and its licence
# paragraph, taken out of that format, is the text of LICENSE from its
# permission notice on.
copyright=$root/$doc/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "$copyright: not in the machine-readable format"
# That paragraph is the one that starts with its License line.
awk 'on { print } previous == "" && $0 == "License: Expat" { on = 1 } { previous = $0 }' "$copyright" \
    | sed 's/^ //; s/^\.$//' >"$scratch/license"
sed -n '/^Permission /,$p' "$license" | cmp - "$scratch/license" \
    || fail "$copyright: the licence text differs from $license"

check_lintian "$deb"

# Each program once: its output must be exactly the expected bytes, its
# status the expected one, standard error empty, and no file left behind.
expected=$scratch/expected
run_once() {
    local program=$1 input=$2 status=$3
    local folder=$scratch/run-$program
    mkdir "$folder"
    printf '%s' "$input" >"$scratch/input"
    (cd "$folder" && timeout 20 "${launcher[@]}" "$root/$bin/$program" <"$scratch/input" \
        >"$scratch/out" 2>"$scratch/err")
    local actual=$?
    cmp "$expected" "$scratch/out" \
        || { od -c "$scratch/out" | head -20; fail "$program: output differs"; }
    [ ! -s "$scratch/err" ] || { cat "$scratch/err"; fail "$program: wrote to standard error"; }
    [ "$actual" -eq "$status" ] || fail "$program: exit status $actual, expected $status"
    [ -z "$(ls -A "$folder")" ] || fail "$program: left files in $folder"
    echo "$program: ok"
}

# Each started with no arguments: sillabix.x writes its demonstration
# (201 bytes), girandix.x its menu and leaves at the answer 0, and the four
# that take arguments write their usage line.
for program in sillabix.x girandix.x stringa.x anagrafica.x genvalori.x valmedio.x; do
    if [ ! -x "$root/$bin/$program" ]; then
        echo "note: $program is not built yet, skipped"
        continue
    fi
    input= status=1
    case $program in
        sillabix.x)
            status=0
            want=$'vettore s1 = abcd\nvettore s2 = efgh\ncarattere 2 di s1 = c\n'
            want+=$'Sostituisco il carattere 0 di s1 con il carattere 2 di s1\n'
            want+=$'carattere 0 di s1 = c\ncarattere 0 di s2 = e\ncarattere 3 di s2 = h\n'
            want+=$'ecco pippo: 7 \nEsco'
            [ ${#want} -eq 201 ] || fail "the expected text of sillabix.x is not 201 bytes"
            ;;
        girandix.x)
            input=$'0\n' status=0
            want=$'\n********** MENU ***********\n\n1 INSERIRE ELEMENTI MATRICE\n'
            want+=$'2 GENERARE ELEMENTI MATRICE\n0 USCITA\n\nScegli un\'opzione :'
            ;;
        stringa.x) want=$'\nUsage: stringa.x <source file>\n\n' ;;
        anagrafica.x) want=$'\nUsage: anagrafica.x <filename>\n\n' ;;
        genvalori.x) want=$'\nUsage: genvalori.x <filename>\n\n' ;;
        valmedio.x) want=$'\nUsage: valmedio.x <source file> <dest file>\n\n' ;;
    esac
    printf '%s' "$want" >"$expected"
    run_once "$program" "$input" "$status"
done
