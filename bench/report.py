"""Turns the benchmark's hyperfine results into Markdown tables.

Reads the manifest that bench/run.sh writes (one line per measured input: kind, label,
input bytes, hyperfine JSON file, peak RSS in KB) and prints the tables of MB/s (input
bytes, or output bytes for vostrim, per median second, 1 MB = 10^6 bytes) and the ratios
of the program measured to each reference (reference time / program time: above 1 the
program is faster).
"""

import json
import sys


def medians(path):
    with open(path, encoding="utf-8") as source:
        results = json.load(source)["results"]
    return [(result["command"], result["median"]) for result in results]


# Below this a whole-process time is lost in the shell's start-up, which hyperfine
# subtracts, and neither a rate nor a ratio means anything.
SHORTEST = 0.001


def rate(size, seconds):
    if size == 0 or seconds < SHORTEST:
        return "-"
    return f"{size / 1e6 / seconds:,.1f}"


def ratio(reference_seconds, seconds):
    if reference_seconds < SHORTEST or seconds < SHORTEST:
        return "under 1 ms"
    value = reference_seconds / seconds
    return f"{value:,.1f}" if value >= 10 else f"{value:.2f}"


def duration(seconds):
    if seconds < SHORTEST:
        return "under 1 ms"
    return f"{seconds * 1000:,.1f} ms" if seconds < 1 else f"{seconds:,.2f} s"


def escape(text):
    return text.replace("|", "\\|")


def print_table(header, rows):
    print("| " + " | ".join(escape(cell) for cell in header) + " |")
    print("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def comparison_table(entries, first_heading, program):
    """One row per input: the program's median, MB/s and peak RSS, then each reference as
    its MB/s and, in parentheses, the ratio of its time to the program's ("not run" where
    a reference was left out for that input, "under 1 ms" where it was too quick to time)."""
    references = []
    for _, _, path, _ in entries:
        for command, _ in medians(path)[1:]:
            if command not in references:
                references.append(command)
    header = [first_heading, "MB", f"{program} median", f"{program} MB/s",
              f"{program} peak RSS"] + [f"{name} MB/s (ratio)" for name in references]
    rows = []
    for label, size, path, rss_kb in entries:
        timed = medians(path)
        seconds = timed[0][1]
        by_name = dict(timed[1:])
        row = [label, f"{size / 1e6:,.1f}", duration(seconds), rate(size, seconds),
               f"{int(rss_kb) / 1024:.1f} MB"]
        for name in references:
            if name in by_name and by_name[name] < SHORTEST:
                row.append("under 1 ms")
            elif name in by_name:
                reference = by_name[name]
                row.append(f"{rate(size, reference)} ({ratio(reference, seconds)})")
            else:
                row.append("not run")
        rows.append(row)
    print_table(header, rows)


def main():
    manifest, machine = sys.argv[1], sys.argv[2]
    groups = {"listing": [], "matrix": [], "pdf": []}
    skipped_pdf = None
    with open(manifest, encoding="utf-8") as source:
        for line in source:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "pdf-skipped":
                skipped_pdf = fields[1]
                continue
            kind, label, size, path, rss_kb = fields
            groups[kind].append((label, int(size), path, rss_kb))

    print(f"Benchmark: {machine}. Medians of whole runs; MB/s = bytes / median seconds "
          "(1 MB = 10^6 bytes); (ratio) = reference time / tarnel or vostrim time, "
          "above 1 means ours is faster.")
    print()
    print("tarnel TABS=4 OUTPUT=/dev/null against the references (MB/s of input):")
    print()
    comparison_table(groups["listing"], "input", "tarnel")
    print("a2ps is run with -Eplain --print-anyway=yes, and not on more than 1,000 files "
          "(its time grows faster than the square of their number).")
    print()
    print("vostrim n 1 > /dev/null against a printf(\"%-4d\") writer of the same bytes "
          "(MB/s of output):")
    print()
    comparison_table(groups["matrix"], "size", "vostrim")
    if groups["pdf"]:
        print("tarnel OUTPUT=tarnel.pdf against enscript -2 -r --line-numbers -p - | "
              "ps2pdf - out.pdf (MB/s of input):")
        print()
        comparison_table(groups["pdf"], "input", "tarnel PDF")
    else:
        print(f"PDF row skipped: {skipped_pdf}.")


if __name__ == "__main__":
    main()
