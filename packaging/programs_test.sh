#!/usr/bin/env bash
# Each of the six programs of a folder, run once with no arguments: its
# output must be exactly the expected bytes, its status the expected one,
# standard error empty, and no file left behind. For the installed
# programs (debian/tests) and for those of a package of another machine,
# started through its emulator.
# Usage: programs_test.sh <folder> [<launcher words>...]
set -u
source "$(dirname "$0")/common.sh"

folder=$1
shift
launcher=("$@")
make_scratch

expected=$scratch/expected
run_once() {
    local program=$1 input=$2 status=$3
    local work=$scratch/run-$program
    mkdir "$work"
    printf '%s' "$input" >"$scratch/input"
    (cd "$work" && timeout 20 "${launcher[@]}" "$folder/$program" <"$scratch/input" \
        >"$scratch/out" 2>"$scratch/err")
    local actual=$?
    cmp "$expected" "$scratch/out" \
        || { od -c "$scratch/out" | head -20; fail "$program: output differs"; }
    [ ! -s "$scratch/err" ] || { cat "$scratch/err"; fail "$program: wrote to standard error"; }
    [ "$actual" -eq "$status" ] || fail "$program: exit status $actual, expected $status"
    [ -z "$(ls -A "$work")" ] || fail "$program: left files in $work"
    echo "$program: ok"
}

# sillabix.x writes its demonstration (201 bytes), girandix.x its menu and
# leaves at the answer 0, and the four that take arguments write their
# usage line.
for program in "${suite_programs[@]}"; do
    [ -x "$folder/$program" ] || fail "$folder/$program: missing or not executable"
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
