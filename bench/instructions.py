#!/usr/bin/env python3
"""Instructions of the kitchen's measured paths, from callgrind runs.

Without arguments: reads `callgrind_annotate --inclusive=yes --tree=caller` output on
stdin and prints, for each path below that the run reached, its inclusive instructions,
its calls and the instructions per call: the figures that the machine's load does not
move.

With `--ratios DIR RATIOS`: reads the counts of a counting run (scripts/bench
--instruction-ratios; bench/Instructions.h) from DIR and prints, per figure, the
instructions of one run of the program and of its baseline, each the bench's own, its
child processes' and the database server's, and their ratio; writes "key ratio" lines
to RATIOS for the timed table.
"""
import glob
import os
import re
import sys
from collections import defaultdict


def dump_parts(path):
    """(trigger, instructions) of a callgrind output file: its summary, the events
    counted since the counts were last zeroed, every thread's."""
    trigger, total = "", 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("desc: Trigger:"):
                trigger = line[len("desc: Trigger:"):].strip()
            elif line.startswith("summary:"):
                total = int(line.split()[1])
                break
    return trigger, total


def label_of(trigger):
    """The run's label from a dump's trigger: "Client Request: prog.x" or "dump prog.x"."""
    for prefix in ("Client Request: ", "dump "):
        if trigger.startswith(prefix):
            label = trigger[len(prefix):]
            if label.startswith(("prog.", "raw.")):
                return label
    return None


def median(values):
    v = sorted(values)
    n = len(v)
    if not n:
        return 0
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def ratios(folder, out_file):
    """Per figure and side, the median run of the bench's own counts, of its children's
    and of the server's (a median: a run that met another thread's leftover work, such
    as the window's start-up helpers finishing, does not move it)."""
    bench = defaultdict(list)
    server = defaultdict(list)
    children = defaultdict(list)
    for path in glob.glob(os.path.join(folder, "callgrind.out*")):
        trigger, total = dump_parts(path)
        label = label_of(trigger)
        if label:
            bench[label].append(total)
    for path in glob.glob(os.path.join(folder, "server.out*")):
        trigger, total = dump_parts(path)
        label = label_of(trigger)
        if label:
            server[label].append(total)
    # A child's counts: child.<side>.<figure>.<pid>[.<part>]. A child that marked its
    # first window painted counts up to that mark; any other counts whole.
    by_pid = defaultdict(list)
    for path in glob.glob(os.path.join(folder, "child.*")):
        m = re.match(r"child\.(prog|raw)\.([A-Za-z0-9-]+)\.(\d+)(?:\.(\d+))?$", os.path.basename(path))
        if m:
            by_pid[(m.group(1) + "." + m.group(2), m.group(3))].append(path)
    for (label, _pid), paths in by_pid.items():
        parts = [dump_parts(p) for p in paths]
        marked = [t for trig, t in parts if trig == "Client Request: window painted"]
        children[label].append(marked[0] if marked else sum(t for _, t in parts))
    figures = sorted({l.split(".", 1)[1] for l in bench})
    print("| Figure | Program (M) | of it the server | Baseline (M) | of it the server | Ratio |")
    print("|---|---:|---:|---:|---:|---:|")
    lines = []
    for fig in figures:
        p, r = "prog." + fig, "raw." + fig
        if not bench[p] or not bench[r]:
            continue
        prog = median(bench[p]) + median(children[p]) + median(server[p])
        raw = median(bench[r]) + median(children[r]) + median(server[r])
        if raw <= 0:
            continue
        ratio = prog / raw
        print(f"| {fig} | {prog / 1e6:,.1f} | {median(server[p]) / 1e6:,.1f} | "
              f"{raw / 1e6:,.1f} | {median(server[r]) / 1e6:,.1f} | {ratio:.2f}× |")
        lines.append(f"{fig} {ratio:.4f}\n")
    with open(out_file, "w", encoding="utf-8") as f:
        f.writelines(lines)


# The paths of the per-call table (no arguments), by a function on each.
PATHS = [
    ("Census refresh", "AllWardsTab::showCensus()"),
    ("  change counts of every ward", "galloran::ChangesSinceLastRun("),
    ("Trays read (every ward, or the board's ward)", "galloran::CurrentTrays("),
    ("Ward change handler", "BoardTab::ward_selectPropertiesChange()"),
    ("Counts refresh (meal change)", "BoardTab::cxLookupComboBox1PropertiesChange()"),
    ("  the seven counts", "galloran::CountDiets("),
    ("  the board's meal columns", "galloran::AddMealOrderColumns("),
    ("  the change marks", "galloran::MarkChangedRows("),
    ("Grid paint", "QTableView::paintEvent("),
    ("Query into a table", "galloran::GetSQLData(QString const&, galloran::MemoryTable&)"),
    ("Message pump before a statement", "galloran::ProcessMessages("),
    ("Stickers: pagination", "TRBuilderDM::BuildPages("),
    ("Stickers: the program's PDF", "galloran::WritePdf("),
    ("Stickers: the bare loop's PDF", "bench::WriteBarePdf("),
]


def main():
    blocks = sys.stdin.read().split("\n\n")
    print("| Path | Instructions | Calls | Per call |")
    print("|---|---:|---:|---:|")
    for label, name in PATHS:
        for block in blocks:
            lines = block.strip().split("\n")
            own = [l for l in lines if re.match(r"^\s*[\d,]+ \([^)]*\)\s+\*", l)]
            if not own or name not in own[0]:
                continue
            total = int(own[0].split()[0].replace(",", ""))
            calls = 0
            for l in lines:
                m = re.search(r"<.*\((\d+)x\)\s*(\[|$)", l)
                if m:
                    calls += int(m.group(1))
            per = total / calls if calls else total
            print(f"| {label} | {total / 1e6:,.1f} M | {calls} | {per / 1e6:,.2f} M |")
            break


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--ratios":
        ratios(sys.argv[2], sys.argv[3])
    else:
        main()
