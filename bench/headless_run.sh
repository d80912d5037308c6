#!/usr/bin/env bash
# The whole program's cost per game second: a headless run of a console script (by default
# bench/drift_run.tvs, 3,043 frames of 1/30 s) timed from start to exit, each binary in turn,
# so that a change and the commit it is measured against share the machine's state.
#   bench/headless_run.sh [-n RUNS] [-s SCRIPT] BINARY [BINARY...]
# Prints each binary's median wall time and the game seconds it runs per wall second, and its
# median processor time (user and system), which a busy machine inflates less.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
runs=15
script="$here/drift_run.tvs"
while getopts n:s: opt; do
    case $opt in
        n) runs=$OPTARG ;;
        s) script=$OPTARG ;;
        *) echo "usage: $0 [-n RUNS] [-s SCRIPT] BINARY..." >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-n RUNS] [-s SCRIPT] BINARY..." >&2; exit 2; }
# Game time of the script: its frames at the default frame time.
frames=$(awk '$1 == "frames" { n += $2 } END { print n }' "$script")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for bin in "$@"; do : > "$work/times.$i"; i=$((i + 1)); done
r=0
while [ $r -lt "$runs" ]; do
    i=0
    for bin in "$@"; do
        rm -rf "$work/profile"
        TIMEFORMAT='%R %U %S'
        if ! { time "$bin" --headless --profile "$work/profile" --set net.probeUrl=http://127.0.0.1:9/ \
            --set promotion.checkUrl=http://127.0.0.1:9/check --set promotion.linkUrl=http://127.0.0.1:9/link \
            --set promotion.imageUrl=http://127.0.0.1:9/image --now 2026-12-23T10:00:00 --locale en_US \
            --script "$script" > "$work/out" 2> "$work/err"; } 2> "$work/time"; then
            echo "$bin failed:" >&2
            tail -3 "$work/err" >&2
            exit 1
        fi
        awk '{ printf "%d %d\n", $1 * 1e6, ($2 + $3) * 1e6 }' "$work/time" >> "$work/times.$i"
        i=$((i + 1))
    done
    r=$((r + 1))
done
i=0
for bin in "$@"; do
    cpu=$(awk '{ print $2 }' "$work/times.$i" | sort -n | awk '{ c[NR] = $1 } END { print (NR % 2) ? c[(NR + 1) / 2] : (c[NR / 2] + c[NR / 2 + 1]) / 2 }')
    awk '{ print $1 }' "$work/times.$i" | sort -n | awk -v bin="$bin" -v frames="$frames" -v cpu="$cpu" '
        { t[NR] = $1 }
        END {
            m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            game = frames / 30.0
            printf "%s: median %.1f ms (best %.1f, worst %.1f) over %d runs, %.1f game s: %.0fx real time; processor %.1f ms: %.0fx\n",
                   bin, m / 1000, t[1] / 1000, t[NR] / 1000, NR, game, game / (m / 1e6), cpu / 1000, game / (cpu / 1e6)
        }'
    i=$((i + 1))
done
