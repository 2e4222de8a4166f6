#!/usr/bin/env python3
"""Instructions per call of the kitchen's measured paths, from a callgrind run.

Reads `callgrind_annotate --inclusive=yes --tree=caller` output on stdin and prints, for
each path below that the run reached, its inclusive instructions, its calls and the
instructions per call: the figures that the machine's load does not move.
"""
import re
import sys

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
    main()
