#!/usr/bin/env bash
# Checks the manual pages, the layering and the format; then makes five builds side by
# side and checks each as soon as it is made:
#   normal          RelWithDebInfo: every test, then the install
#   sanitize        AddressSanitizer and UndefinedBehaviorSanitizer: every test again,
#                   where any report fails the run
#   fuzz            clang: each fuzz target of fuzz/ for a short, fixed number of inputs
#   strict-release  Release and Debug, tests included, with warnings as errors; their
#   strict-debug    tests are not run again
# and no binary of any of them has an empty or relative run-path entry. Every build is
# made with warnings as errors. The tests running meanwhile come first for the
# processors, then the builds whose tests wait on them; the two strict builds start when
# the sanitize build has ended.
# Each step's output is kept in build/logs/STEP.log; a step that fails shows it whole,
# and the run ends with the list of the steps that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES
cd "$root"
started=$SECONDS

# The manual pages draw no complaint from mandoc's checker, not even on style.
if ! lint=$(mandoc -T lint -W style "$root"/man/*.1 2>&1) || [ -n "$lint" ]; then
    echo "$lint" >&2
    echo "the manual pages need mending" >&2
    exit 1
fi

# Only the host layer and the programs' entries know the system: no other file includes
# a system header or the header of a system library, or names the environment, errno,
# signals or the identifiers of those libraries (HarfBuzz, zlib, libpaper, fontconfig,
# cairo, libpng, SDL, the print spooler's). Comments are left out of the search; the
# tests and the fuzz targets are outside the rule.
outside=$(git ls-files '*.cpp' '*.h' | grep -v -e '^host/' -e '_main\.cpp$' -e '^tests/' -e '^fuzz/')
system_header='#[[:space:]]*include[[:space:]]*<((unistd|fcntl|poll|dlfcn|signal|spawn|strings|errno|paper|zlib|hb|hb-[a-z0-9-]+|libdeflate)\.h>|(csignal|cerrno)>|(sys|SDL2?|cups|png|cairo|fontconfig|harfbuzz|X11)[/.])'
environment='\b((secure_)?getenv|setenv|unsetenv|putenv|clearenv|environ)\b'
error_number='\b(errno|strerror(_r)?|perror)\b'
signals='\b(sigaction|sig(empty|fill|add|del)set|sigismember|(pthread_)?sigprocmask|sigwait(info)?|sigsuspend|sigpending|sigaltstack|signalfd|sig_atomic_t|sigset_t|siginfo_t|sighandler_t)\b|\b(signal|raise|kill|killpg)[[:space:]]*\(|\bSIG(INT|TERM|HUP|QUIT|PIPE|KILL|CHLD|ALRM|USR1|USR2|SEGV|ABRT|BUS|FPE|ILL|CONT|STOP|TSTP|TTIN|TTOU|WINCH|RTMIN|RTMAX|_DFL|_IGN|_ERR|_BLOCK|_UNBLOCK|_SETMASK)\b'
harfbuzz='\b(hb|HB)_[A-Za-z0-9_]+'
zlib='\bz_streamp?\b|\bZ_[A-Z][A-Z_]*\b|\b(deflate|inflate)(Init2?_?|End|Reset|Bound|Params|SetDictionary|Prime|Tune)?[[:space:]]*\(|\b(compress2|uncompress2?|compressBound|crc32|adler32|zlibVersion)[[:space:]]*\(|\blibdeflate_[a-z_]+'
libpaper='\b(paperinit|paperdone|papername|paperpswidth|paperpsheight|paperwidth|paperheight|paperunit|paperinfo|paperwithsize|paperfirst|paperlast|papernext|paperprev|(default|system)papername|(default|system)papersizefile)[[:space:]]*\(|\bstruct[[:space:]]+paper\b'
fontconfig='\bFc[A-Z][A-Za-z0-9]*\b|\bFC_[A-Z_]+\b'
other_libraries='\b(cairo|png)_[a-z0-9_]+|\bcups[A-Z][A-Za-z]+|\bSDL_[A-Za-z]+'
# A source file's lines without their comments (string and character literals kept).
strip_comments='{
    out = ""; n = length($0)
    for (i = 1; i <= n; ++i) {
        c = substr($0, i, 1); next2 = substr($0, i, 2)
        if (block) { if (next2 == "*/") { block = 0; ++i } continue }
        if (quote != "") {
            out = out c
            if (c == "\\") { ++i; out = out substr($0, i, 1) } else if (c == quote) quote = ""
            continue
        }
        if (next2 == "//") break
        if (next2 == "/*") { block = 1; ++i; out = out " "; continue }
        if (c == "\"" || c == "'\''") quote = c
        out = out c
    }
    quote = ""; print out
}'
layering_violations=$(
    for file in $outside; do
        awk "$strip_comments" "$file" |
            grep -nE -e "$system_header" -e "$environment" -e "$error_number" -e "$signals" \
                -e "$harfbuzz" -e "$zlib" -e "$libpaper" -e "$fontconfig" -e "$other_libraries" |
            sed "s|^|$file:|" || true
    done)
if [ -n "$layering_violations" ]; then
    echo "$layering_violations" >&2
    echo "system headers, the environment, errno, signals or system libraries outside host/ and the programs' entries" >&2
    exit 1
fi
# Every source file is in the house format.
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h' '*.c')

jobs=$(nproc)
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
logs="$root/build/logs"
rm -rf "$logs"
mkdir -p "$logs"
: >"$logs/failed"

# say TEXT...: a line on standard error, never cut into by the steps beside it.
say() { printf '%s\n' "$*" | flock "$logs/.print" cat >&2; }

# step NAME COMMAND...: runs COMMAND with its output in build/logs/NAME.log and says how
# long it took, and how much processor time; when it fails, shows that output whole and
# notes NAME as failed.
step() {
    local name=$1 begun=$SECONDS status=0 TIMEFORMAT='%U %S'
    shift
    { time "$@" >"$logs/$name.log" 2>&1 || status=$?; } 2>"$logs/$name.time"
    if [ "$status" -eq 0 ]; then
        say "$name: passed in $((SECONDS - begun)) s ($(awk '{ printf "%.0f", $1 + $2 }' "$logs/$name.time") s of processor time)"
        return 0
    fi
    {
        echo "== $name FAILED (status $status, after $((SECONDS - begun)) s); its output:"
        cat "$logs/$name.log"
        echo "== end of $name"
    } | flock "$logs/.print" cat >&2
    echo "$name" >>"$logs/failed"
    return "$status"
}

# configure VARIANT CMAKE-FLAGS...: the build folder build/VARIANT, warnings as errors.
configure() {
    local variant=$1
    shift
    cmake -S "$root" -B "$root/build/$variant" -G Ninja -DSUITE_WERROR=ON "$@"
}

# build PRIORITY VARIANT: the whole build, at the given nice level.
build() { nice -n "$1" cmake --build "$root/build/$2" -j "$jobs"; }

run_tests() { ctest --test-dir "$root/build/$1" --output-on-failure -j "$jobs" --timeout 600; }

# No binary of the build in folder $1 makes the loader search the current directory or a
# folder relative to it: every run-path entry is an absolute folder or one under $ORIGIN.
check_run_paths() {
    local bad_paths
    bad_paths=$(find "$1" -type f \( -perm -u+x -o -name '*.so' \) -not -path '*/CMakeFiles/*' -print0 |
        xargs -0 -r readelf -d 2>/dev/null |
        awk '/^File:/ { file = $2 } /\((RPATH|RUNPATH)\)/ {
            path = $0; sub(/^[^[]*\[/, "", path); sub(/\][^]]*$/, "", path)
            n = split(path, entries, ":")
            for (i = 1; i <= n; ++i)
                if (entries[i] !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) print file ": " path
            if (path ~ /^:|:$|::/ || path == "") print file ": " path
        }' | sort -u)
    if [ -n "$bad_paths" ]; then
        echo "$bad_paths"
        echo "binaries with an empty or relative run-path entry"
        return 1
    fi
    echo "every run-path entry is absolute or under \$ORIGIN"
}

# The install puts the four programs and their manual pages in a prefix, and the
# installed tarnel finds its PDF module there, not in the build tree. Runs after the
# normal build's tests, as it takes that build's module away for a moment.
check_install() {
    local prefix program module status=0
    prefix=$(mktemp -d)
    cmake --install "$root/build/normal" --prefix "$prefix" >/dev/null || status=1
    for program in tarnel menudemo vostrim dravel; do
        test -x "$prefix/bin/$program" || { echo "install lacks bin/$program"; status=1; }
        test -s "$prefix/share/man/man1/$program.1" || { echo "install lacks the $program page"; status=1; }
    done
    find "$prefix" -path '*/tarnel/tarnel_pdf.so' | grep -q . || { echo "install lacks the PDF module"; status=1; }
    module=$(find "$root/build/normal" -path '*/tarnel/tarnel_pdf.so')
    mv "$module" "$module.away"
    if ! (cd "$prefix" && printf 'abc\n' >A.TXT && SOURCE_DATE_EPOCH=0 bin/tarnel A.TXT OUTPUT=a.pdf) ||
        ! head -c 5 "$prefix/a.pdf" | grep -q '^%PDF-'; then
        echo "the installed tarnel cannot make a PDF"
        status=1
    fi
    mv "$module.away" "$module"
    rm -rf "$prefix"
    return "$status"
}

# Each build's steps in turn, the builds side by side. The sanitize build is the
# longest way to the end, so it comes first among the builds, with the fuzz build, which
# is short and whose runs are long; then the normal build. The strict builds start only
# when the sanitize build has ended, beside its tests, which leave most processors free.
relwithdebinfo=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# The sanitizers' reports name functions and source lines, inlined ones too, from the
# line tables alone (-g1): the sanitize and fuzz builds leave out the description of
# variables, which only a debugger reads.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
pids=()
{
    sanitize_built=
    step sanitize-configure configure sanitize "${relwithdebinfo[@]}" "${line_tables[@]}" -DSUITE_SANITIZE=ON &&
        step sanitize-build build 2 sanitize && sanitize_built=yes
    : >"$logs/sanitize-build.over"
    [ -z "$sanitize_built" ] ||
        { step sanitize-run-paths check_run_paths build/sanitize && step sanitize-tests run_tests sanitize; }
} &
pids+=($!)
{
    # The fuzz targets alone (their tests are the short runs), built by clang.
    step fuzz-configure configure fuzz "${relwithdebinfo[@]}" "${line_tables[@]}" -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 &&
        step fuzz-build build 2 fuzz &&
        step fuzz-run-paths check_run_paths build/fuzz &&
        step fuzz-tests run_tests fuzz
} &
pids+=($!)
{
    step normal-configure configure normal "${relwithdebinfo[@]}" &&
        step normal-build build 4 normal &&
        step normal-run-paths check_run_paths build/normal &&
        step normal-tests run_tests normal &&
        step install check_install
} &
pids+=($!)
# Their folders are the test command's own (listing.sh keeps build/release). They need no
# list of their tests, as they run none, and the Debug build no debugging information,
# which changes no warning.
for type in Release Debug; do
    variant=strict-${type,,}
    flags=(-DCMAKE_BUILD_TYPE="$type" -DSUITE_TESTS=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
    [ "$type" = Debug ] && flags+=(-DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0)
    {
        step "$variant-configure" configure "$variant" "${flags[@]}" &&
            until [ -e "$logs/sanitize-build.over" ]; do sleep 0.5; done &&
            step "$variant-build" build 4 "$variant" &&
            step "$variant-run-paths" check_run_paths "build/$variant"
    } &
    pids+=($!)
done
wait "${pids[@]}" || true

if [ -s "$logs/failed" ]; then
    echo "FAILED after $((SECONDS - started)) s: $(paste -sd ' ' "$logs/failed")" >&2
    # What failed within each: the tests, or the build's commands.
    while read -r name; do
        what=$(sed -n -e '/^The following tests FAILED:/,/^Errors while running CTest/p' \
            -e 's/^FAILED: /\t/p' "$logs/$name.log")
        [ -z "$what" ] || printf '%s:\n%s\n' "$name" "$what" >&2
    done <"$logs/failed"
    echo "(the output of each step is in build/logs/)" >&2
    exit 1
fi
echo "all tests passed in $((SECONDS - started)) s" >&2
