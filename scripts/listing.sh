#!/usr/bin/env bash
# Builds tarnel and prints a 2-up listing of the project's own sources with it, in two
# forms, each with an index of the files it lists (printed as the job's last listing):
# out/sources.pcl, a PCL job for a laser printer, and out/sources.pdf, the same sheets as
# PDF for a screen or any printer. The build says nothing unless it fails; the end says
# what was written and how to look at it and print it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES

build="$root/build/release"
mkdir -p "$build"
log="$build/listing.log"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)" --target tarnel; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "the build failed (its output is above, and in $log)" >&2
    exit 1
fi
tarnel="$build/listing/tarnel"

out="$root/out"
mkdir -p "$out"
folders=(common host/dos host/printer host/pdf host/highlight host/screen pcl_interpreter listing menudemo matrix freespace)
# What earlier versions of this script left: a job and an index per folder.
for folder in "${folders[@]}"; do
    rm -f "$out/${folder//\//_}.pcl" "$out/${folder//\//_}.idx"
done
rm -f "$out/sources.idx"

# One job of every folder's files in each form; each sheet's footer names the mask of
# its first file. The form is the one the file's name asks for, whatever TARNEL_FORMAT says.
masks=()
for folder in "${folders[@]}"; do
    masks+=("$folder/*.*")
done
cd "$root"
list() {  # list OUTPUT INDEX: one job, its console in $log
    if ! env -u TARNEL_FORMAT "$tarnel" "OUTPUT=$1" "INDEX=$2" TABS=4 "${masks[@]}" \
            </dev/null >/dev/null 2>"$log"; then
        cat "$log" >&2
        echo "tarnel could not write $1" >&2
        exit 1
    fi
}
list out/sources.pcl out/sources-pcl.idx
files=$(sed -n 's/^\([0-9]*\) files occupying .*/\1/p' "$log")
# Every sheet but the last ends with a form feed (the listed text holds none).
sheets=$(($(tr -cd '\f' <out/sources.pcl | wc -c) + 1))
list out/sources.pdf out/sources-pdf.idx
notes=$(grep -E '^(the PDF is on|UTF-8 text was|bytes from 128 up)' "$log" || true)

echo "tarnel listed the project's $files source files on $sheets sheets, with an index of them:"
echo "  out/sources.pcl  for a laser printer that speaks PCL (its index: out/sources-pcl.idx)"
echo "  out/sources.pdf  the same sheets as PDF (its index: out/sources-pdf.idx)"
[ -z "$notes" ] || echo "$notes"
echo "look at it:  xdg-open out/sources.pdf    (or any PDF viewer)"
echo "print it:    lp out/sources.pdf          (any printer; lp -o raw out/sources.pcl only"
echo "             for a printer that speaks PCL itself)"
