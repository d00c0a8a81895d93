#!/usr/bin/env bash
# Builds the suite and prints a 2-up listing of the project's own sources with
# tarnel into out/sources.pcl, a PCL file for a laser printer, with an index.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnel

out="$root/out"
mkdir -p "$out"
rm -f "$out"/*.pcl
cd "$root"
# One job per source folder (a mask names one directory); PCL jobs concatenate.
pieces=()
for folder in common host listing menudemo matrix freespace; do
    "$build/listing/tarnel" "OUTPUT=out/$folder.pcl" "INDEX=out/$folder.idx" \
        "LABEL=retro suite: $folder" TABS=4 "$folder\\*.*" </dev/null
    pieces+=("out/$folder.pcl")
done
cat "${pieces[@]}" > out/sources.pcl
echo >&2
echo "listing written to out/sources.pcl; print it with: lp -o raw out/sources.pcl" >&2
