#!/usr/bin/env bash
# Checks the manual pages, the system headers and the format, then runs every test twice: a normal build, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer in which any report fails the run.
# Then a clang build runs each fuzz target of fuzz/ for a short, fixed number of inputs,
# and the Release and Debug builds are made with warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES

# The manual pages draw no complaint from mandoc's checker, not even on style.
if ! lint=$(mandoc -T lint -W style "$root"/man/*.1 2>&1) || [ -n "$lint" ]; then
    echo "$lint" >&2
    echo "the manual pages need mending" >&2
    exit 1
fi

# Only the host layer and the programs' entries know the system: no other file includes
# a system header.
cd "$root"
outside=$(git ls-files '*.cpp' '*.h' | grep -v -e '^host/' -e '_main\.cpp$' -e '^tests/' -e '^fuzz/')
# shellcheck disable=SC2086
if grep -nE '#include <((unistd|fcntl|poll|dlfcn|signal|spawn|strings)\.h|(sys|SDL2?|cups|png|cairo|fontconfig)[/.])' $outside; then
    echo "system headers outside host/ and the programs' entries" >&2
    exit 1
fi
# Every source file is in the house format.
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h' '*.c')

jobs=$(nproc)
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

for variant in normal sanitize fuzz; do
    build="$root/build/$variant"
    flags=(-DSUITE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$variant" = sanitize ]; then
        flags+=(-DSUITE_SANITIZE=ON)
    elif [ "$variant" = fuzz ]; then
        # The fuzz targets alone (their tests are the short runs), built by clang.
        flags+=(-DSUITE_FUZZ=ON -DSUITE_TESTS=OFF -DCMAKE_C_COMPILER=clang-14
                -DCMAKE_CXX_COMPILER=clang++-14)
    fi
    echo "== $variant build" >&2
    cmake -S "$root" -B "$build" -G Ninja "${flags[@]}"
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
done

# The other two build types build warning-free as well, tests included; their tests are
# not run again. Their folders are the test command's own (listing.sh keeps build/release).
for type in Release Debug; do
    build="$root/build/strict-${type,,}"
    echo "== ${type,,} build, warnings as errors" >&2
    cmake -S "$root" -B "$build" -G Ninja -DSUITE_WERROR=ON -DSUITE_TESTS=ON -DCMAKE_BUILD_TYPE="$type"
    cmake --build "$build" -j "$jobs"
done

# No binary of any build makes the loader search the current directory or a folder
# relative to it: every run-path entry is an absolute folder or one under $ORIGIN.
bad_paths=$(find "$root/build/normal" "$root/build/sanitize" "$root/build/fuzz" "$root/build/strict-release" \
    "$root/build/strict-debug" -type f \
    \( -perm -u+x -o -name '*.so' \) -not -path '*/CMakeFiles/*' -print0 |
    xargs -0 -r readelf -d 2>/dev/null |
    awk '/^File:/ { file = $2 } /\((RPATH|RUNPATH)\)/ {
        path = $0; sub(/^[^[]*\[/, "", path); sub(/\][^]]*$/, "", path)
        n = split(path, entries, ":")
        for (i = 1; i <= n; ++i)
            if (entries[i] !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) print file ": " path
        if (path ~ /^:|:$|::/ || path == "") print file ": " path
    }' | sort -u)
if [ -n "$bad_paths" ]; then
    echo "$bad_paths" >&2
    echo "binaries with an empty or relative run-path entry" >&2
    exit 1
fi

# The install puts the four programs and their manual pages in a prefix.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$root/build/normal" --prefix "$prefix" >/dev/null
for program in tarnel menudemo vostrim dravel; do
    test -x "$prefix/bin/$program" || { echo "install lacks bin/$program" >&2; exit 1; }
    test -s "$prefix/share/man/man1/$program.1" || { echo "install lacks the $program page" >&2; exit 1; }
done
# The installed tarnel finds its PDF module in the prefix, not in the build tree.
find "$prefix" -path '*/tarnel/tarnel_pdf.so' | grep -q . || { echo "install lacks the PDF module" >&2; exit 1; }
module=$(find "$root/build/normal" -path '*/tarnel/tarnel_pdf.so')
mv "$module" "$module.away"
(cd "$prefix" && printf 'abc\n' >A.TXT && SOURCE_DATE_EPOCH=0 bin/tarnel A.TXT OUTPUT=a.pdf >/dev/null 2>&1) ||
    installed=failed
mv "$module.away" "$module"
if [ "${installed:-}" = failed ] || ! head -c 5 "$prefix/a.pdf" | grep -q '^%PDF-'; then
    echo "the installed tarnel cannot make a PDF" >&2
    exit 1
fi
echo "all tests passed" >&2
