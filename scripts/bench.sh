#!/bin/sh
# Runs the benchmarks of a build, one after the other; each prints its figures against a
# baseline it runs itself in the same command. Usage: scripts/bench.sh [build folder] [name...]
# (names as in bench/: analyzer cd checkrun language logs runner scan startup).
set -eu
build="${1:-build}"
[ $# -gt 0 ] && shift
names="${*:-analyzer cd checkrun language logs runner scan startup}"
for name in $names; do
    case "$name" in
        analyzer) program="$build/bench/analyzer/km_analyzer_bench" ;;
        cd) program="$build/bench/cd/bench_rip" ;;
        *) program="$build/bench/$name/bench_$name" ;;
    esac
    [ -x "$program" ] || { echo "no benchmark $program: build first" >&2; exit 1; }
    echo "== $name"
    QT_QPA_PLATFORM=offscreen KESTRELMARCH_NO_POWER=1 KESTRELMARCH_UPDATE_SERVER= "$program"
done
