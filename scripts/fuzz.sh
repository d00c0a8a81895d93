#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ (libFuzzer, in the clang build build/fuzz).
#
#   scripts/fuzz.sh [-t SECONDS] [TARGET|all ...] [-- LIBFUZZER-FLAGS]
#       Builds build/fuzz, then runs the targets (default: all) side by side for SECONDS
#       each (default 600). New inputs gather in build/fuzz/corpus/TARGET, so later runs
#       build on earlier ones; anything found lands in build/fuzz/findings/TARGET.
#       Reports the executions each target reached.
#   scripts/fuzz.sh --runs N [--build DIR] TARGET ...
#       The tests' short check: N inputs grown from the seeds alone, with a fixed seed;
#       only findings are kept. With --build, DIR is a fuzz build made already.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=600
runs=""
build=""
targets=()
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        -t) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --) shift; extra=("$@"); break ;;
        -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done

every_target() {
    local source
    for source in "$root"/fuzz/*/fuzz_*.cpp; do
        basename "$(dirname "$source")"
    done
}
if [ ${#targets[@]} -eq 0 ] || [ "${targets[*]}" = all ]; then
    mapfile -t targets < <(every_target)
fi
for target in "${targets[@]}"; do
    if [ ! -f "$root/fuzz/$target/fuzz_$target.cpp" ]; then
        echo "no fuzz target $target (there are: $(every_target | tr '\n' ' '))" >&2
        exit 2
    fi
done

if [ -z "$build" ]; then
    . "$root/scripts/packages.sh"
    # shellcheck disable=SC2086
    ensure_packages $BUILD_PACKAGES $FUZZ_PACKAGES
    build="$root/build/fuzz"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON \
        -DSUITE_FUZZ=ON -DSUITE_TESTS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
fi

# Flags of one target (its input size limit), from the file beside its source.
flags_of() {
    local file="$root/fuzz/$1/flags"
    [ -f "$file" ] && grep -v '^#' "$file" | tr '\n' ' '
    return 0
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

if [ -n "$runs" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    for target in "${targets[@]}"; do
        findings="$build/findings/$target"
        mkdir -p "$scratch/$target" "$findings"
        # shellcheck disable=SC2046
        "$build/fuzz/fuzz_$target" -runs="$runs" -seed=1 -timeout=30 $(flags_of "$target") \
            -artifact_prefix="$findings/" "${extra[@]}" "$scratch/$target" "$root/fuzz/$target/corpus"
    done
    exit 0
fi

pids=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        $(flags_of "$target") -artifact_prefix="$findings/" "${extra[@]}" \
        "$corpus" "$root/fuzz/$target/corpus" >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
echo "fuzzing ${targets[*]} for $seconds s each; logs in $build/fuzz_TARGET.log" >&2

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$target.log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "$target: ${executions:-?} executions, nothing found"
    else
        echo "$target: FOUND a fault after ${executions:-?} executions (status $status): see" \
             "$build/fuzz_$target.log and $build/findings/$target" >&2
        failed=1
    fi
done
exit "$failed"
