#!/usr/bin/env bash
# Every manual page has its sections and renders through groff -ww and
# man -l (and mandoc -T lint, where installed) without a single warning.
# Usage: man_pages_test.sh [--sections <section>,<section>...] <page>...
set -u
source "$(dirname "$0")/common.sh"

command -v groff >/dev/null || skip "groff is not installed (Debian package groff-base)"
command -v man >/dev/null || skip "man is not installed (Debian package man-db)"
make_scratch
# The pages are UTF-8; so is the terminal they are rendered for.
export LC_ALL=C.UTF-8 MANWIDTH=80

sections=(NOME SINTESI DESCRIZIONE DIALOGO "INPUT NON VALIDO" FILE "STATO DI USCITA" ESEMPIO)
# A page of another kind names its own sections: --sections "NOME,SINTESI,...".
if [ "${1:-}" = --sections ]; then
    IFS=, read -r -a sections <<<"$2"
    shift 2
fi

for page in "$@"; do
    name=$(basename "$page" .1)
    grep -q "^\.TH ${name^^} 1 " "$page" || fail "$page: no .TH ${name^^} 1"
    for section in "${sections[@]}"; do
        grep -qx "\.SH $section" "$page" || fail "$page: no section $section"
    done

    # -k: the page goes through preconv, which reads its coding line.
    groff -k -ww -man -Tutf8 -z "$page" 2>"$scratch/groff.err" \
        || fail "$page: groff failed"
    [ ! -s "$scratch/groff.err" ] || { cat "$scratch/groff.err"; fail "$page: groff warnings"; }

    man --warnings=w -P cat -l "$page" >"$scratch/man.out" 2>"$scratch/man.err" \
        || fail "$page: man -l failed"
    [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "$page: man warnings"; }
    grep -q "^NOME" "$scratch/man.out" || fail "$page: the rendered page has no NOME"

    if command -v mandoc >/dev/null; then
        mandoc -T lint -W warning "$page" >"$scratch/lint.out" 2>&1
        [ ! -s "$scratch/lint.out" ] || { cat "$scratch/lint.out"; fail "$page: mandoc warnings"; }
    fi
done
command -v mandoc >/dev/null || echo "note: mandoc is not installed (Debian package mandoc), lint skipped"
echo "$# pages rendered without warnings"
