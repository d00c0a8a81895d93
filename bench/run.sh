#!/usr/bin/env bash
# Times tarnel and vostrim as whole processes against the tools people use instead, on
# inputs made here, and prints the results as tables (Markdown) on standard output.
#
#   bench/run.sh            the full run: 5, 50 and 500 MB of text, 50,000 files, n = 20,000
#   bench/run.sh --quick    small inputs and fewer runs, to try it out
#   bench/run.sh --runs N   N timed runs of every command (default 5, quick 3)
#
# Builds Release into build/bench; the inputs go to a scratch folder under ${TMPDIR:-/tmp}
# that is removed at the end. Progress goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

quick=0
runs=
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) quick=1 ;;
    --runs)
        runs=${2:?--runs needs a number}
        shift
        ;;
    -h | --help)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "bench/run.sh: unknown argument $1 (try --help)" >&2
        exit 2
        ;;
    esac
    shift
done
if [ -z "$runs" ]; then
    runs=$((quick ? 3 : 5))
elif ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "bench/run.sh: --runs takes a number of runs from 1 up" >&2
    exit 2
fi
# The slowest commands on the largest inputs get fewer runs and no warm-up run.
long_runs=$((runs < 3 ? runs : 3))

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $BENCH_PACKAGES

say() { echo "== $*" >&2; }

build="$root/build/bench"
say "building Release in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnel vostrim >/dev/null
# The benchmark's own programs: the input generator, the two floors, the printf writer.
mkdir -p "$build/tools"
for program in make_inputs copy_loop number_lines matrix_printf; do
    gcc -std=c11 -O3 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wundef -Wcast-qual \
        -Wmissing-declarations -Wconversion -Wsign-conversion -Werror \
        -o "$build/tools/$program" "$root/bench/$program.c"
done
# The commands are shell texts for hyperfine: the paths in them are quoted.
tarnel=$(printf %q "$build/listing/tarnel")
vostrim=$(printf %q "$build/matrix/vostrim")
tools=$(printf %q "$build/tools")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
inputs="$scratch/inputs"
results="$scratch/results"
mkdir -p "$inputs" "$results"
manifest="$results/manifest.tsv"
: >"$manifest"

# ---- inputs (the same bytes on every machine) ------------------------------------------
if [ "$quick" = 1 ]; then
    text_sizes="5"
    other_size=5
    file_counts="1000"
    matrix_sizes="500 5000"
else
    text_sizes="5 50 500"
    other_size=50
    file_counts="1000 10000 50000"
    matrix_sizes="500 5000 20000"
fi
say "writing the inputs into $inputs"
listing_inputs=()
for size in $text_sizes; do
    "$build/tools/make_inputs" text "${size}000000" "$inputs/TEXT$size.TXT"
    listing_inputs+=("TEXT$size.TXT|text, $size MB")
done
"$build/tools/make_inputs" long "${other_size}000000" "$inputs/LONG.TXT"
listing_inputs+=("LONG.TXT|long lines, $other_size MB")
"$build/tools/make_inputs" codes "${other_size}000000" "$inputs/CODES.TXT"
listing_inputs+=("CODES.TXT|1 byte in 8 unprintable, $other_size MB")
: >"$inputs/EMPTY.TXT"
listing_inputs+=("EMPTY.TXT|empty file")
for count in $file_counts; do
    mkdir "$inputs/F$count"
    "$build/tools/make_inputs" files "$count" "$inputs/F$count"
    listing_inputs+=("F$count/|$count small files")
done

# ---- helpers ---------------------------------------------------------------------------
# Bytes of an input: a file, or every file of a folder (name ending in /).
input_bytes()
{
    if [[ "$1" == */ ]]; then
        find "$inputs/$1" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }'
    else
        stat -c %s "$inputs/$1"
    fi
}

# Peak resident set size in KB of one run of the command (run in the inputs folder).
peak_rss()
{
    (cd "$inputs" && /usr/bin/time -f %M -o "$results/rss" sh -c "$1" >/dev/null 2>&1 </dev/null)
    tail -n 1 "$results/rss"
}

# hyperfine over name/command pairs, in the inputs folder; the summary goes to stderr.
time_commands()
{
    local json=$1 count=$2 warmup=$3
    shift 3
    local arguments=()
    while [ $# -gt 0 ]; do
        arguments+=(-n "$1" "$2")
        shift 2
    done
    (cd "$inputs" && hyperfine --style basic --runs "$count" --warmup "$warmup" \
        --export-json "$json" "${arguments[@]}" </dev/null >&2)
}

# ---- tarnel against the listers and the floors -----------------------------------------
for item in "${listing_inputs[@]}"; do
    name=${item%%|*}
    label=${item#*|}
    if [[ "$name" == */ ]]; then
        mask="${name%/}/*.*"
        files="${name%/}/*"
    else
        mask=$name
        files=$name
    fi
    count=$runs
    warmup=1
    if [ "$name" = TEXT500.TXT ]; then
        count=$long_runs
        warmup=0
    fi
    say "listing: $label"
    tarnel_command="$tarnel TABS=4 OUTPUT=/dev/null '$mask' </dev/null"
    commands=(tarnel "$tarnel_command"
        "enscript" "enscript -2 -r --line-numbers -p /dev/null $files")
    # a2ps is given the plain style and told to list binary input: left to itself it runs
    # file(1) on every file to choose a style, and skips files it takes for binary. Its
    # time grows faster than the square of the number of files (1,000 take a third of a
    # second, 10,000 nearly three minutes), so it is not run on more than 1,000.
    a2ps="a2ps -2 --line-numbers=1 -Eplain --print-anyway=yes -o /dev/null"
    if [[ "$name" != F*/ ]] || [ "${name//[!0-9]/}" -le 1000 ]; then
        commands+=("a2ps" "$a2ps $files")
    fi
    if [[ "$name" == F*/ ]]; then
        # The shell's expansion, one mask a file: the folder is read once for all of them.
        commands+=("tarnel, a mask a file" "$tarnel TABS=4 OUTPUT=/dev/null $files </dev/null")
    fi
    commands+=("pr -2 -n" "pr -2 -n $files >/dev/null"
        "cat" "cat $files >/dev/null"
        "cat | cat" "cat $files | cat >/dev/null"
        "copy loop" "$tools/copy_loop $files >/dev/null"
        "numbering floor" "$tools/number_lines $files >/dev/null")
    json="$results/listing-${name%/}.json"
    time_commands "$json" "$count" "$warmup" "${commands[@]}"
    printf 'listing\t%s\t%s\t%s\t%s\n' "$label" "$(input_bytes "$name")" "$json" \
        "$(peak_rss "$tarnel_command")" >>"$manifest"
done

# ---- vostrim against a printf writer ---------------------------------------------------
for n in $matrix_sizes; do
    say "matrix: n = $n"
    if ! cmp <(sh -c "$vostrim $n 1") <(sh -c "$tools/matrix_printf $n 1"); then
        echo "bench/run.sh: vostrim $n 1 and the printf writer differ" >&2
        exit 1
    fi
    bytes=$(sh -c "$vostrim $n 1" | wc -c)
    count=$runs
    warmup=1
    if [ "$n" -ge 20000 ]; then
        count=$long_runs
        warmup=0
    fi
    json="$results/matrix-$n.json"
    time_commands "$json" "$count" "$warmup" \
        vostrim "$vostrim $n 1 >/dev/null" \
        "printf writer" "$tools/matrix_printf $n 1 >/dev/null"
    printf 'matrix\tn = %s\t%s\t%s\t%s\n' "$n" "$bytes" "$json" \
        "$(peak_rss "$vostrim $n 1")" >>"$manifest"
done

# ---- PDF rendering, where tarnel writes PDF for an OUTPUT= name ending in .pdf ---------
printf 'probe\n' >"$inputs/PROBE.TXT"
(cd "$inputs" && sh -c "$tarnel OUTPUT=probe.pdf PROBE.TXT" </dev/null >/dev/null 2>&1) || true
if [ "$(head -c 4 "$inputs/probe.pdf" 2>/dev/null)" = "%PDF" ]; then
    say "PDF: text, 5 MB"
    json="$results/pdf.json"
    time_commands "$json" "$long_runs" 0 \
        "tarnel PDF" "$tarnel TABS=4 OUTPUT=tarnel.pdf TEXT5.TXT </dev/null" \
        "enscript | ps2pdf" "enscript -2 -r --line-numbers -p - TEXT5.TXT | ps2pdf - ps2pdf.pdf"
    printf 'pdf\ttext, 5 MB\t%s\t%s\t%s\n' "$(input_bytes TEXT5.TXT)" "$json" \
        "$(peak_rss "$tarnel TABS=4 OUTPUT=tarnel.pdf TEXT5.TXT")" >>"$manifest"
else
    printf 'pdf-skipped\tthis tarnel writes no PDF for OUTPUT=name.pdf\n' >>"$manifest"
fi

# ---- the report ------------------------------------------------------------------------
mode="full"
[ "$quick" = 1 ] && mode="quick"
cpu=$(grep -m 1 'model name' /proc/cpuinfo | sed 's/^[^:]*: *//' || true)
python3 "$root/bench/report.py" "$manifest" \
    "$(date +%Y-%m-%d), $(nproc) CPUs, ${cpu:-unknown CPU}, $mode run, $runs runs per command"
