#!/usr/bin/env bash
# cpack makes the grader's .deb, programmi-in-italiano-verifica, which
# recommends bubblewrap: the grader, its support files beside it, its page
# compressed with gzip -9n, the changelog and the copyright file, and
# nothing else; lintian, where installed, reports nothing. Unpacked together with the suite's own
# package, the packaged grader grades the packaged programs, with exit 0.
# Usage: grader_deb_test.sh <cpack> <CPackConfig.cmake> <CPackVerificaConfig.cmake> <page>
set -u
source "$(dirname "$0")/common.sh"

cpack=$1 config=$2 grader_config=$3 page=$4
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed (Debian package dpkg)"
make_scratch
# Open to all: as root, the grader runs some cases as an unprivileged user,
# and the programs it grades are in here.
chmod go+rx "$scratch"

make_package() {
    local config=$1 into=$2
    (umask 002 && "$cpack" -G DEB --config "$config" -B "$into") >"$into.log" 2>&1 \
        || { cat "$into.log"; fail "cpack -G DEB --config $config"; }
    local debs=("$into"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$into.log"; fail "no single .deb made by $config"; }
    deb=${debs[0]}
}
make_package "$config" "$scratch/programs"
programs_deb=$deb
make_package "$grader_config" "$scratch/grader"
package=$(dpkg-deb --field "$deb" Package)
[ "$package" = programmi-in-italiano-verifica ] || fail "the grader's package is called $package"
[ "$(basename "$deb")" = "${package}_$(dpkg-deb --field "$deb" Version)_$(dpkg-deb --field "$deb" Architecture).deb" ] \
    || fail "$(basename "$deb"): not named as Debian names a package"

# Each program it grades runs inside bubblewrap, where there is one.
recommends=$(dpkg-deb --field "$deb" Recommends)
[[ ", $recommends," =~ ", bubblewrap"[\ ,] ]] || fail "Recommends: does not name bubblewrap: $recommends"

dpkg-deb -c "$deb" | awk '/^d/ && $1 != "drwxr-xr-x"' >"$scratch/folder-modes"
[ ! -s "$scratch/folder-modes" ] || { cat "$scratch/folder-modes"; fail "folders not 0755 in the package"; }

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
support=usr/lib/$package/supporto
check_only_files_in "$root" usr/bin/verifica-programmi "$support/libfaults.so" "$support/libfailing_malloc.so" \
    "$support/peak_memory" "$support/case_init" "usr/share/man/man1/verifica-programmi.1.gz" "usr/share/doc/$package/copyright" \
    "usr/share/doc/$package/changelog.gz"
check_gzip_9n "$root/usr/share/man/man1/verifica-programmi.1.gz"
gzip -dc "$root/usr/share/man/man1/verifica-programmi.1.gz" | cmp "$page" - || fail "the packaged page is not $page"
check_gzip_9n "$root/usr/share/doc/$package/changelog.gz"

check_lintian "$deb"

# The packaged grader, on the packaged programs.
dpkg-deb -x "$programs_deb" "$root" || fail "dpkg-deb -x $programs_deb"
"$root/usr/bin/verifica-programmi" "$root/usr/bin" >"$scratch/report" 2>"$scratch/report.err"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$scratch/report.err" ] \
    || { cat "$scratch/report" "$scratch/report.err"; fail "the packaged grader: status $status on the packaged programs"; }
tail -n 1 "$scratch/report"
