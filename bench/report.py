"""Turns the benchmark's rounds into Markdown tables.

Reads the manifest that bench/run.sh writes: one line per comparison (kind, label, input
bytes, the hyperfine JSON file of its rounds, peak RSS in KB of the program measured), or
a line saying why a kind was skipped. In every round each command of the comparison ran
once; the first command of the first round is the program measured, the others its
references. The program's processor time (user + system, its threads' together) is shown
beside its wall time.

For each reference the tables show its speed (MB/s of input, or of output for vostrim,
1 MB = 10^6 bytes; the time itself where it is under 5 ms), then the median over the
rounds of the ratio reference time / program time in the same round, and in parentheses
the ratio of the two commands' median times over the rounds. Above 1 the program is
faster.
"""

import json
import statistics
import sys

# Below this a whole-process time is lost in the shell's start-up, which hyperfine
# subtracts, and neither a rate nor a ratio means anything.
SHORTEST = 0.001
# Below this a time is shown as a time: a rate made of it would claim too much.
SHORT = 0.005

# The command that times the shell's glob alone (for the folders).
GLOB_ALONE = "shell glob alone"


def summarise(path):
    """The commands' names, the program's first, their times over the counted rounds and
    the program's processor time (user + system) over them: ([names], {name: [seconds per
    round]}, [cpu seconds per round]). Each run is named "name@round"; round 0 is the
    warm-up."""
    with open(path, encoding="utf-8") as source:
        results = json.load(source)["results"]
    names = []
    times = {}
    cpu = []
    for result in results:
        name, round_number = result["command"].rsplit("@", 1)
        if int(round_number) < 1:
            continue
        if name not in times:
            names.append(name)
            times[name] = []
        times[name].append(result["median"])
        if name == names[0]:
            cpu.append(result["user"] + result["system"])
    return names, times, cpu


def speed(size, seconds):
    if seconds < SHORTEST:
        return "under 1 ms"
    if size == 0 or seconds < SHORT:
        return duration(seconds)
    return f"{size / 1e6 / seconds:,.1f}"


def ratio_text(value):
    return f"{value:,.1f}" if value >= 10 else f"{value:.2f}"


def paired_ratios(reference, program):
    """The median of the per-round ratios and the ratio of the medians, or None when
    either command was too quick to time."""
    pairs = [r / p for r, p in zip(reference, program) if r >= SHORTEST and p >= SHORTEST]
    medians = statistics.median(reference), statistics.median(program)
    if not pairs or min(medians) < SHORTEST:
        return None
    return statistics.median(pairs), medians[0] / medians[1]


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
        print("| " + " | ".join(escape(cell) for cell in row) + " |")
    print()


def reference_cell(size, reference, program):
    seconds = statistics.median(reference)
    ratios = paired_ratios(reference, program)
    if ratios is None:
        return speed(size, seconds)
    paired, of_medians = ratios
    return f"{speed(size, seconds)}, {ratio_text(paired)} ({ratio_text(of_medians)})"


def comparison_table(entries, first_heading):
    """One row per comparison: the program's median, speed and peak RSS, then each
    reference ("not run" where it was left out for that input). Returns the notes on the
    shell's glob, by label."""
    if not entries:
        print("(not run)")
        print()
        return []
    summaries = [summarise(path) for _, _, path, _ in entries]
    program = summaries[0][0][0]
    references = []
    for names, _, _ in summaries:
        for name in names[1:]:
            if name not in references and name != GLOB_ALONE:
                references.append(name)
    header = [first_heading, "MB", f"{program} median", f"{program} CPU (user + sys)",
              f"{program} MB/s", f"{program} peak RSS"] + [f"{name}: MB/s, ratio (of medians)"
                                                          for name in references]
    rows = []
    globs = []
    for (label, size, _, rss_kb), (names, times, cpu) in zip(entries, summaries):
        ours = times[names[0]]
        seconds = statistics.median(ours)
        if GLOB_ALONE in times:
            label += " (others: shell glob) \u2020"
            globs.append((label, statistics.median(times[GLOB_ALONE])))
        own_speed = "-" if size == 0 or seconds < SHORT else speed(size, seconds)
        row = [label, f"{size / 1e6:,.1f}", duration(seconds), duration(statistics.median(cpu)),
               own_speed, f"{int(rss_kb) / 1024:.1f} MB"]
        for name in references:
            row.append(reference_cell(size, times[name], ours) if name in times else "not run")
        rows.append(row)
    print_table(header, rows)
    return globs


def print_glob_note(globs):
    if not globs:
        return
    spent = ", ".join(f"{duration(seconds)} for {label.split(' ')[0]} names"
                      for label, seconds in globs)
    print("\u2020 tarnel searches the folder itself (mask F.../*.*); the other tools are "
          "handed the names by the shell's glob F.../*, which runs within their time "
          f"(the glob alone: {spent}).")
    print()


# The tables after the listing's: kind, heading, first column, and how a skipped kind
# is named.
SECTIONS = [
    ("to-file", "tarnel TABS=4 OUTPUT=LISTING.PCL writing a file, against the floors writing "
     "theirs (MB/s of input; the copy loop reads and writes, where cat > file would copy "
     "in the kernel):", "input", None),
    ("charset", "tarnel with TARNEL_CHARSET=utf-8 against the default listing (MB/s of "
     "input):", "input", "TARNEL_CHARSET=utf-8 rows"),
    ("matrix", "vostrim n 1 > /dev/null against the previous vostrim's loop (one draw at a "
     "time, bench/matrix_serial.c) and a printf(\"%-4d\") writer of the same bytes (MB/s of "
     "output):", "size", None),
    ("pdf", "tarnel OUTPUT=tarnel.pdf against enscript -2 -r --line-numbers -p file.ps, "
     "then ps2pdf file.ps out.pdf, and (on the smallest text) the same through a pipe, "
     "where ps2pdf - reads its input a byte at a time (MB/s of input):", "input", "PDF rows"),
    ("pdf-start", "The start-up of a PDF: tarnel OUTPUT=tarnel.pdf of a one-line file "
     "against its PCL job and enscript, then ps2pdf of its file:", "input",
     "PDF start-up rows"),
    ("pdf-threads", "tarnel OUTPUT=tarnel.pdf with its pages deflated on the default "
     "threads against TARNEL_PDF_THREADS=1, 2 and 8 (the PDFs compared first, byte for "
     "byte; MB/s of input):", "input", "PDF thread rows"),
    ("pdf-script", "tarnel TARNEL_CHARSET=utf-8 OUTPUT=russian.pdf on a Russian text against "
     "the same on ASCII text of the same size (MB/s of input):", "input",
     "PDF rows of a Russian text"),
    ("highlight", "tarnel with TARNEL_HIGHLIGHT=auto on C source (the text inputs named .c) "
     "to PCL, against enscript -2r -Ec, a2ps -Ec and the listing without highlighting (MB/s "
     "of input):", "input", "highlighting rows"),
    ("highlight-pdf", "tarnel with TARNEL_HIGHLIGHT=auto to PDF against the same file's PDF "
     "without highlighting (MB/s of input; a ratio of 0.67 is 1.5 times the time):", "input",
     None),
]


def main():
    manifest, machine = sys.argv[1], sys.argv[2]
    groups = {kind: [] for kind in ["listing"] + [section[0] for section in SECTIONS]}
    skipped = {}
    with open(manifest, encoding="utf-8") as source:
        for line in source:
            fields = line.rstrip("\n").split("\t")
            if fields[0].endswith("-skipped"):
                skipped[fields[0][: -len("-skipped")]] = fields[1]
                continue
            kind, label, size, path, rss_kb = fields
            groups[kind].append((label, int(size), path, rss_kb))

    print(f"Benchmark: {machine}. Every command of a comparison runs once a round, in "
          "turn; medians over the rounds of hyperfine's times. MB/s = bytes / median "
          "seconds (1 MB = 10^6 bytes), a time where it is under 5 ms; ratio = median "
          "over the rounds of reference time / our time in the same round, (of medians) "
          "= the ratio of the two median times; above 1 means ours is faster.")
    print()
    print("tarnel TABS=4 OUTPUT=/dev/null against the references (MB/s of input):")
    print()
    globs = comparison_table(groups["listing"], "input")
    print("a2ps is run with -Eplain --print-anyway=yes, and not on more than 1,000 files "
          "(its time grows faster than the square of their number). The numbering floor "
          "numbers the lines and ends them with CR LF; the listing floor also expands the "
          "tabs (stops of 4), the least a listing must do.")
    print()
    print_glob_note(globs)
    for kind, heading, first_heading, skipped_name in SECTIONS:
        if groups[kind]:
            print(heading)
            print()
            comparison_table(groups[kind], first_heading)
        elif skipped_name:
            print(f"{skipped_name} skipped: {skipped.get(kind, 'not run')}.")
            print()


if __name__ == "__main__":
    main()
