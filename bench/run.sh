#!/usr/bin/env bash
# Times tarnel and vostrim as whole processes against the tools people use instead, on
# inputs made here, and prints the results as tables (Markdown) on standard output.
#
#   bench/run.sh            the full run: 5, 50 and 500 MB of text, 50,000 files, n = 20,000
#   bench/run.sh --quick    small inputs and fewer rounds, to try it out
#   bench/run.sh --runs N   N timed rounds of every comparison (default 5, quick 3)
#
# The commands compared run in rounds, each once a round, so that they meet the same
# moments of a shared machine; the report takes the median of the per-round ratios.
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
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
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
    echo "bench/run.sh: --runs takes a number of rounds from 1 up" >&2
    exit 2
fi
# The slowest commands on the largest inputs get fewer rounds and no warm-up round.
long_runs=$((runs < 3 ? runs : 3))

. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $BENCH_PACKAGES

say() { echo "== $*" >&2; }

build="$root/build/bench"
say "building Release in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnel vostrim >/dev/null
# The benchmark's own programs: the input generator, the copying and numbering floors
# (number_lines -t is the listing floor), the previous vostrim loop, the printf writer.
mkdir -p "$build/tools"
for program in make_inputs copy_loop number_lines matrix_serial matrix_printf; do
    # The previous vostrim loop loads the C++ runtime as vostrim does, so that its start-up
    # costs about the same (it matters at n = 500).
    libraries=()
    [ "$program" = matrix_serial ] && libraries=("-Wl,--no-as-needed" -lstdc++ -lm)
    gcc -std=c11 -O3 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wundef -Wcast-qual \
        -Wmissing-declarations -Wconversion -Wsign-conversion -Werror \
        -o "$build/tools/$program" "$root/bench/$program.c" "${libraries[@]}"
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
    matrix_sizes="500 5000 10000 20000"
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

# Times name/command pairs in rounds, in the inputs folder, and writes hyperfine's JSON.
# One hyperfine call runs them all once a round, in the order given on odd rounds and the
# other way round on even ones, and names each run "name@round"; round 0, the warm-up
# round when asked for, is not counted. The shell's start-up, which hyperfine subtracts,
# is thus measured once for the whole comparison.
time_rounds()
{
    local json=$1 count=$2 warmup=$3
    shift 3
    local names=() commands=()
    while [ $# -gt 0 ]; do
        names+=("$1")
        commands+=("$2")
        shift 2
    done
    local arguments=() round i last=$((${#names[@]} - 1))
    for ((round = 1 - warmup; round <= count; round++)); do
        for ((i = 0; i <= last; i++)); do
            local index=$i
            ((round % 2 != 0)) || index=$((last - i))
            arguments+=(-n "${names[index]}@$round" "${commands[index]}")
        done
    done
    local after=""
    [ "$warmup" = 1 ] && after=", after a warm-up round"
    echo "   $count rounds of ${#names[@]} commands$after" >&2
    # Its warning on commands under 5 ms is left out: the report shows those as times.
    (cd "$inputs" && hyperfine --style none --runs 1 --export-json "$json" "${arguments[@]}" \
        </dev/null 2> >(grep -v -e 'less than 5 ms' -e '^ *$' >&2))
}

# One line of the manifest: kind, label, input bytes, the rounds' JSON file, peak RSS in KB
# of the program measured (its command is the last argument).
record()
{
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$(peak_rss "$5")" >>"$manifest"
}

# Whether this tarnel lists the probe file PROBE.TXT into OUTPUT=$1, in the inputs folder,
# with the settings that follow (NAME=value) in its environment: what it knows, asked.
lists_probe()
{
    local output=$1
    shift
    (cd "$inputs" && env "$@" sh -c "$tarnel OUTPUT=$output PROBE.TXT" </dev/null >/dev/null 2>&1)
}

# Names of commands that several comparisons share. For the folders the other tools are
# handed the names as the shell's glob expands them, within their time: "shell glob
# alone" measures that expansion by itself.
glob_alone="shell glob alone"
copy_loop="copy loop"
numbering_floor="numbering floor"
listing_floor="listing floor (numbers, tabs, CR LF)"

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
        "$copy_loop" "$tools/copy_loop $files >/dev/null"
        "$numbering_floor" "$tools/number_lines $files >/dev/null"
        "$listing_floor" "$tools/number_lines -t 4 $files >/dev/null")
    if [[ "$name" == */ ]]; then
        commands+=("$glob_alone" "set -- $files")
    fi
    json="$results/listing-${name%/}.json"
    time_rounds "$json" "$count" "$warmup" "${commands[@]}"
    record listing "$label" "$(input_bytes "$name")" "$json" "$tarnel_command"
done

# ---- tarnel writing to a file, against floors that write the same file -----------------
# cat > file is no reference here: it copies in the kernel (copy_file_range) where every
# other command writes what it read; the copy loop reads and writes.
text="TEXT$other_size.TXT"
say "listing to a file: text, $other_size MB"
tarnel_command="$tarnel TABS=4 OUTPUT=LISTING.PCL $text </dev/null"
json="$results/file-$other_size.json"
time_rounds "$json" "$runs" 1 tarnel "$tarnel_command" \
    "$copy_loop" "$tools/copy_loop $text >COPY.OUT" \
    "$numbering_floor" "$tools/number_lines $text >NUMBERED.OUT" \
    "$listing_floor" "$tools/number_lines -t 4 $text >LISTED.OUT"
record to-file "text, $other_size MB" "$(input_bytes "$text")" "$json" "$tarnel_command"
rm -f "$inputs"/LISTING.PCL "$inputs"/*.OUT

# ---- TARNEL_CHARSET=utf-8 against the default listing ----------------------------------
# Only where this tarnel knows the variable: it refuses a name it does not know.
printf 'probe\n' >"$inputs/PROBE.TXT"
if ! lists_probe /dev/null TARNEL_CHARSET=no-such-charset; then
    if lists_probe /dev/null TARNEL_CHARSET=utf-8; then
        say "listing with TARNEL_CHARSET=utf-8: text, $other_size MB"
        utf8_command="TARNEL_CHARSET=utf-8 $tarnel TABS=4 OUTPUT=/dev/null $text </dev/null"
        json="$results/charset-$other_size.json"
        time_rounds "$json" "$runs" 1 "tarnel utf-8" "$utf8_command" \
            "tarnel" "$tarnel TABS=4 OUTPUT=/dev/null $text </dev/null" \
            "$listing_floor" "$tools/number_lines -t 4 $text >/dev/null"
        record charset "text, $other_size MB" "$(input_bytes "$text")" "$json" "$utf8_command"
        # Text with one accented letter (two bytes of UTF-8) a line: each is a character
        # of Windows Latin 1 with the encoding, two code values without.
        accented="ACCENT$other_size.TXT"
        "$build/tools/make_inputs" accented "${other_size}000000" "$inputs/$accented"
        say "listing with TARNEL_CHARSET=utf-8: an accented letter a line, $other_size MB"
        utf8_command="TARNEL_CHARSET=utf-8 $tarnel TABS=4 OUTPUT=/dev/null $accented </dev/null"
        json="$results/charset-accented-$other_size.json"
        time_rounds "$json" "$runs" 1 "tarnel utf-8" "$utf8_command" \
            "tarnel" "$tarnel TABS=4 OUTPUT=/dev/null $accented </dev/null"
        record charset "an accented letter a line, $other_size MB" \
            "$(input_bytes "$accented")" "$json" "$utf8_command"
        # Dense UTF-8: a Russian manual page's source, whose every letter is a code value in
        # the PCL job with the encoding (one a character) and without (one a byte).
        dense="RUSSIAN$other_size.TXT"
        "$build/tools/make_inputs" russian "${other_size}000000" "$inputs/$dense"
        say "listing with TARNEL_CHARSET=utf-8: dense UTF-8 (Russian), $other_size MB"
        utf8_command="TARNEL_CHARSET=utf-8 $tarnel TABS=4 OUTPUT=/dev/null $dense </dev/null"
        json="$results/charset-dense-$other_size.json"
        time_rounds "$json" "$runs" 1 "tarnel utf-8" "$utf8_command" \
            "tarnel" "$tarnel TABS=4 OUTPUT=/dev/null $dense </dev/null"
        record charset "dense UTF-8 (Russian), $other_size MB" "$(input_bytes "$dense")" \
            "$json" "$utf8_command"
    else
        printf 'charset-skipped\tthis tarnel refuses TARNEL_CHARSET=utf-8\n' >>"$manifest"
    fi
else
    printf 'charset-skipped\tthis tarnel takes no TARNEL_CHARSET (it accepts any name)\n' \
        >>"$manifest"
fi

# ---- vostrim against its previous loop and a printf writer -----------------------------
for n in $matrix_sizes; do
    say "matrix: n = $n"
    for writer in matrix_serial matrix_printf; do
        if ! cmp <(sh -c "$vostrim $n 1") <(sh -c "$tools/$writer $n 1"); then
            echo "bench/run.sh: vostrim $n 1 and $writer differ" >&2
            exit 1
        fi
    done
    bytes=$(sh -c "$vostrim $n 1" | wc -c)
    count=$runs
    warmup=1
    if [ "$n" -ge 20000 ]; then
        count=$long_runs
        warmup=0
    fi
    json="$results/matrix-$n.json"
    time_rounds "$json" "$count" "$warmup" \
        vostrim "$vostrim $n 1 >/dev/null" \
        "previous vostrim loop" "$tools/matrix_serial $n 1 >/dev/null" \
        "printf writer" "$tools/matrix_printf $n 1 >/dev/null"
    record matrix "n = $n" "$bytes" "$json" "$vostrim $n 1"
done

# ---- PDF rendering, where tarnel writes PDF for an OUTPUT= name ending in .pdf ---------
# The reference is enscript writing PostScript to a file, then ps2pdf of that file, in one
# shell command. ps2pdf reading a pipe (ps2pdf -) takes its standard input one byte per
# read(), which makes it several times slower: that row is kept on the smallest text only,
# and marked so.
lists_probe probe.pdf || true
if [ "$(head -c 4 "$inputs/probe.pdf" 2>/dev/null)" = "%PDF" ]; then
    enscript_file="enscript, then ps2pdf of its file"
    enscript_pipe="enscript | ps2pdf - (reads a byte at a time)"
    for size in $text_sizes; do
        [ "$size" -le 50 ] || continue
        text="TEXT$size.TXT"
        say "PDF: text, $size MB"
        pdf_command="$tarnel TABS=4 OUTPUT=tarnel.pdf $text </dev/null"
        commands=("tarnel PDF" "$pdf_command"
            "$enscript_file"
            "enscript -2 -r --line-numbers -p ENSCRIPT.PS $text && ps2pdf ENSCRIPT.PS ps2pdf.pdf")
        if [ "$size" -le 5 ]; then
            commands+=("$enscript_pipe"
                "enscript -2 -r --line-numbers -p - $text | ps2pdf - ps2pdf.pdf")
        fi
        json="$results/pdf-$size.json"
        time_rounds "$json" "$runs" 1 "${commands[@]}"
        record pdf "text, $size MB" "$(input_bytes "$text")" "$json" "$pdf_command"
    done
    rm -f "$inputs/ENSCRIPT.PS"
    # The start-up of a PDF: a one-line file, against its PCL job and the reference.
    printf 'one line of text\n' >"$inputs/ONELINE.TXT"
    say "PDF start-up: a one-line file"
    pdf_command="$tarnel OUTPUT=tarnel.pdf ONELINE.TXT </dev/null"
    json="$results/pdf-start.json"
    time_rounds "$json" "$runs" 1 "tarnel PDF" "$pdf_command" \
        "tarnel PCL" "$tarnel OUTPUT=tarnel.pcl ONELINE.TXT </dev/null" \
        "$enscript_file" \
        "enscript -2 -r --line-numbers -p ENSCRIPT.PS ONELINE.TXT && ps2pdf ENSCRIPT.PS ps2pdf.pdf"
    record pdf-start "a one-line file" "$(input_bytes ONELINE.TXT)" "$json" "$pdf_command"
    # The PDF on 1, 2 and 8 threads (TARNEL_PDF_THREADS) against the default, where this
    # tarnel knows the variable (it refuses 0); the PDFs are compared first.
    if ! lists_probe probe.pdf TARNEL_PDF_THREADS=0; then
        text="TEXT$other_size.TXT"
        for threads in 1 2 8; do
            (cd "$inputs" && SOURCE_DATE_EPOCH=0 TARNEL_PDF_THREADS=$threads \
                sh -c "$tarnel TABS=4 OUTPUT=THREADS$threads.pdf $text" </dev/null >/dev/null 2>&1)
        done
        if ! cmp -s "$inputs/THREADS1.pdf" "$inputs/THREADS2.pdf" ||
            ! cmp -s "$inputs/THREADS1.pdf" "$inputs/THREADS8.pdf"; then
            echo "bench/run.sh: the PDFs on 1, 2 and 8 threads differ" >&2
            exit 1
        fi
        rm -f "$inputs"/THREADS*.pdf
        say "PDF on 1, 2 and 8 threads: text, $other_size MB"
        pdf_command="$tarnel TABS=4 OUTPUT=tarnel.pdf $text </dev/null"
        json="$results/pdf-threads-$other_size.json"
        time_rounds "$json" "$runs" 1 "tarnel PDF" "$pdf_command" \
            "1 thread" "TARNEL_PDF_THREADS=1 $pdf_command" \
            "2 threads" "TARNEL_PDF_THREADS=2 $pdf_command" \
            "8 threads" "TARNEL_PDF_THREADS=8 $pdf_command"
        record pdf-threads "text, $other_size MB" "$(input_bytes "$text")" "$json" "$pdf_command"
    else
        printf 'pdf-threads-skipped\tthis tarnel takes no TARNEL_PDF_THREADS\n' >>"$manifest"
    fi
    # A non-Latin script in the PDF: a Russian manual page's source (UTF-8, every letter
    # in the Unicode set) against ASCII text of the same size, both under TARNEL_CHARSET.
    script_size=$((quick ? 5 : 20))
    russian="RUSSIAN$script_size.TXT"
    ascii="ASCII$script_size.TXT"
    "$build/tools/make_inputs" russian "${script_size}000000" "$inputs/$russian"
    "$build/tools/make_inputs" text "${script_size}000000" "$inputs/$ascii"
    say "PDF: a Russian text against ASCII text, $script_size MB"
    pdf_command="TARNEL_CHARSET=utf-8 $tarnel TABS=4 OUTPUT=russian.pdf $russian </dev/null"
    json="$results/pdf-script-$script_size.json"
    time_rounds "$json" "$runs" 1 "tarnel PDF, Russian" "$pdf_command" \
        "tarnel PDF, ASCII" "TARNEL_CHARSET=utf-8 $tarnel TABS=4 OUTPUT=ascii.pdf $ascii </dev/null"
    record pdf-script "Russian manual page, $script_size MB" "$(input_bytes "$russian")" "$json" \
        "$pdf_command"
else
    for kind in pdf pdf-start pdf-threads pdf-script; do
        printf '%s-skipped\tthis tarnel writes no PDF for OUTPUT=name.pdf\n' "$kind" >>"$manifest"
    done
fi

# ---- TARNEL_HIGHLIGHT=auto against enscript's highlighting and the listing without it ---
# C source: the text inputs (source-like text, comments among it) under a name ending in
# .c, so that the syntax comes from the name. Only where this tarnel knows the variable:
# it refuses a syntax name that the library does not know.
if ! lists_probe /dev/null TARNEL_HIGHLIGHT=no-such-syntax &&
    lists_probe /dev/null TARNEL_HIGHLIGHT=auto; then
    for size in $text_sizes; do
        [ "$size" -le 50 ] || continue
        source="source$size.c"
        ln -f "$inputs/TEXT$size.TXT" "$inputs/$source"
        say "highlighting: C source, $size MB"
        highlight_command="TARNEL_HIGHLIGHT=auto $tarnel TABS=4 OUTPUT=/dev/null $source </dev/null"
        commands=("tarnel highlighted" "$highlight_command"
            "enscript -2r -Ec" "enscript -2r -Ec -o /dev/null $source"
            "tarnel" "$tarnel TABS=4 OUTPUT=/dev/null $source </dev/null")
        # a2ps highlights too, at a few MB/s: only on the smaller input.
        if [ "$size" -le 5 ]; then
            commands+=("a2ps -Ec" "a2ps -2 -Ec --line-numbers=1 -o /dev/null $source")
        fi
        json="$results/highlight-$size.json"
        time_rounds "$json" "$runs" 1 "${commands[@]}"
        record highlight "C source, $size MB" "$(input_bytes "$source")" "$json" \
            "$highlight_command"
        say "highlighted PDF: C source, $size MB"
        highlight_pdf="TARNEL_HIGHLIGHT=auto $tarnel TABS=4 OUTPUT=highlighted.pdf $source </dev/null"
        json="$results/highlight-pdf-$size.json"
        time_rounds "$json" "$runs" 1 "tarnel highlighted PDF" "$highlight_pdf" \
            "tarnel PDF" "$tarnel TABS=4 OUTPUT=plain.pdf $source </dev/null"
        record highlight-pdf "C source, $size MB" "$(input_bytes "$source")" "$json" \
            "$highlight_pdf"
        rm -f "$inputs/$source" "$inputs/highlighted.pdf" "$inputs/plain.pdf"
    done
else
    printf 'highlight-skipped\tthis tarnel does not highlight (TARNEL_HIGHLIGHT)\n' >>"$manifest"
fi

# ---- the report ------------------------------------------------------------------------
mode="full"
[ "$quick" = 1 ] && mode="quick"
cpu=$(grep -m 1 'model name' /proc/cpuinfo | sed 's/^[^:]*: *//' || true)
python3 "$root/bench/report.py" "$manifest" \
    "$(date +%Y-%m-%d), $(nproc) CPUs, ${cpu:-unknown CPU}, $mode run, $runs rounds"
