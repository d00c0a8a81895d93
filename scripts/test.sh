#!/usr/bin/env bash
# Checks the manual pages, then runs every test twice: a normal build, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer in which any report fails the run.
# Last, a clang build runs each fuzz target of fuzz/ for a short, fixed number of inputs.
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

# The install puts the four programs and their manual pages in a prefix.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$root/build/normal" --prefix "$prefix" >/dev/null
for program in tarnel menudemo vostrim dravel; do
    test -x "$prefix/bin/$program" || { echo "install lacks bin/$program" >&2; exit 1; }
    test -s "$prefix/share/man/man1/$program.1" || { echo "install lacks the $program page" >&2; exit 1; }
done
echo "all tests passed" >&2
