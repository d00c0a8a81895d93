#!/usr/bin/env bash
# Builds the suite and prints a 2-up listing of the project's own sources with
# tarnel into out/sources.pcl, a PCL file for a laser printer, with an index, and the
# same pages as PDF into out/sources.pdf, for a screen or any printer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnel >&2

out="$root/out"
mkdir -p "$out"
rm -f "$out"/*.pcl "$out"/sources.pdf
cd "$root"
folders=(common host/dos host/printer host/pdf host/screen render listing menudemo matrix freespace)
# One job per source folder (a mask names one directory); PCL jobs concatenate.
pieces=()
for folder in "${folders[@]}"; do
    piece=${folder//\//_}
    "$build/listing/tarnel" "OUTPUT=out/$piece.pcl" "INDEX=out/$piece.idx" \
        "LABEL=retro suite: $folder" TABS=4 "$folder\\*.*" </dev/null >/dev/null
    pieces+=("out/$piece.pcl")
done
cat "${pieces[@]}" > out/sources.pcl
# The same sources as one PDF job (one mask per folder; each footer names its folder's
# mask), for a screen or for any printer.
masks=()
for folder in "${folders[@]}"; do
    masks+=("$folder\\*.*")
done
"$build/listing/tarnel" OUTPUT=out/sources.pdf INDEX=out/sources.idx TABS=4 "${masks[@]}" \
    </dev/null >/dev/null
echo >&2
echo "listing written to out/sources.pcl and out/sources.pdf" >&2
echo "look at out/sources.pdf in a PDF viewer; print it with: lp out/sources.pdf" >&2
echo "(lp -o raw out/sources.pcl only for a printer that speaks PCL)" >&2
