#!/usr/bin/env bash
# Every manual page has its sections and renders through groff and man
# without a single warning on standard error.
# Usage: man_pages_test.sh <page>...
set -u
source "$(dirname "$0")/common.sh"

command -v groff >/dev/null || skip "groff non installato (pacchetto groff-base)"
command -v man >/dev/null || skip "man non installato (pacchetto man-db)"
make_scratch
# The pages are UTF-8; so is the terminal they are rendered for.
export LC_ALL=C.UTF-8 MANWIDTH=80

sections=(NOME SINTESI DESCRIZIONE DIALOGO "INPUT NON VALIDO" FILE "STATO DI USCITA" ESEMPIO)
empty=$scratch/empty
: >"$empty"

for page in "$@"; do
    name=$(basename "$page" .1)
    grep -q "^\.TH ${name^^} 1 " "$page" || fail "$page: manca .TH ${name^^} 1"
    for section in "${sections[@]}"; do
        grep -qx "\.SH $section" "$page" || fail "$page: manca la sezione $section"
    done

    # -k: the page goes through preconv, which reads its coding line.
    groff -k -ww -man -Tutf8 -z "$page" 2>"$scratch/groff.err" \
        || fail "$page: groff ha fallito"
    cmp "$empty" "$scratch/groff.err" || { cat "$scratch/groff.err"; fail "$page: avvisi di groff"; }

    man --warnings=w -P cat -l "$page" >"$scratch/man.out" 2>"$scratch/man.err" \
        || fail "$page: man -l ha fallito"
    cmp "$empty" "$scratch/man.err" || { cat "$scratch/man.err"; fail "$page: avvisi di man"; }
    grep -q "^NOME" "$scratch/man.out" || fail "$page: la pagina resa non ha la sezione NOME"

    if command -v mandoc >/dev/null; then
        mandoc -T lint -W warning "$page" >"$scratch/lint.out" 2>&1
        cmp "$empty" "$scratch/lint.out" || { cat "$scratch/lint.out"; fail "$page: avvisi di mandoc"; }
    fi
done
command -v mandoc >/dev/null || echo "nota: mandoc non installato, controllo lint saltato"
echo "rese senza avvisi $# pagine"
