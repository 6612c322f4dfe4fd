#!/usr/bin/env bash
# A package made by dpkg-buildpackage holds what it should and nothing else.
# programmi-in-italiano: the six programs, their pages compressed with
# gzip -9n, the changelog and the copyright file, each program running
# once (through the emulator, for a package of another machine), and a
# Depends: field naming libc6, libgcc-s1 and libstdc++6, never a package of
# another machine (a cross toolchain's, a multilib one, one qualified with
# an architecture). programmi-in-italiano-verifica: the grader, its support
# files beside it, its page, the changelog and the copyright file. Each
# holds too its overrides of lintian's tags (debian/*.lintian-overrides).
# The changelog's latest entry is the package's version, and the page and
# the copyright file are those of the source tree.
# Usage: deb_test.sh <.deb> [--launcher <words>...]
set -u
source "$(dirname "$0")/common.sh"

source_dir=$(cd "$(dirname "$0")/.." && pwd)
deb=$1
shift
launcher=()
if [ "${1:-}" = --launcher ]; then
    shift
    launcher=("$@")
fi
[ -f "$deb" ] || fail "no package $deb"
make_scratch

package=$(dpkg-deb --field "$deb" Package)
version=$(dpkg-deb --field "$deb" Version)
architecture=$(dpkg-deb --field "$deb" Architecture)
echo "$(basename "$deb"): $package $version $architecture"
[ "$(basename "$deb")" = "${package}_${version}_${architecture}.deb" ] \
    || fail "$(basename "$deb"): not named as Debian names a package"

dpkg-deb -c "$deb" | awk '/^d/ && $1 != "drwxr-xr-x"' >"$scratch/folder-modes"
[ ! -s "$scratch/folder-modes" ] || { cat "$scratch/folder-modes"; fail "folders not 0755 in the package"; }

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
man1=usr/share/man/man1
doc=usr/share/doc/$package

case $package in
    programmi-in-italiano)
        pages=("${suite_programs[@]/%/.1}")
        mapfile -t expected < <(
            printf 'usr/bin/%s\n' "${suite_programs[@]}"
            printf "$man1/%s.gz\n" "${pages[@]}")
        ;;
    programmi-in-italiano-verifica)
        pages=(verifica-programmi.1)
        support=usr/lib/$package/supporto
        expected=(usr/bin/verifica-programmi "$support/libfaults.so" "$support/libfailing_malloc.so"
            "$support/peak_memory" "$support/case_init" "$man1/verifica-programmi.1.gz")
        ;;
    *) fail "$package: not a package of this source" ;;
esac
check_only_files_in "$root" "${expected[@]}" "$doc/copyright" "$doc/changelog.gz" \
    "usr/share/lintian/overrides/$package"

pages=("${pages[@]/#/$source_dir/man/}")
check_compressed_pages_in "$root/$man1"
cmp "$source_dir/debian/copyright" "$root/$doc/copyright" || fail "$doc/copyright is not debian/copyright"
check_gzip_9n "$root/$doc/changelog.gz"
top_entry=$(gzip -dc "$root/$doc/changelog.gz" | head -n 1)
[[ $top_entry == "programmi-in-italiano ($version) "* ]] \
    || fail "changelog starts with '$top_entry', not with programmi-in-italiano ($version)"

# The C and C++ runtime of the machine the package is for, under the
# names that machine gives them.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libgcc-s1 libstdc++6; do
    [[ ", $depends," =~ ", $library"[\ ,] ]] || fail "Depends: does not name $library: $depends"
done
[[ ! $depends =~ -cross|lib32|: ]] || fail "Depends: names a package of another machine: $depends"

if [ "$package" = programmi-in-italiano ]; then
    bash "$(dirname "$0")/programs_test.sh" "$root/usr/bin" "${launcher[@]}" || fail "the packaged programs"
fi
echo "$(basename "$deb"): as it should be"
