#!/usr/bin/env python3
"""Builds db/templates.sql: the kitchen's report templates for table reporttemplate.

Each template is a layout (JSON, our report engine's format) and an SQL text whose
parameter places are written {{P1}} .. {{P10}}. The SQL text is stored with CR LF line
breaks, and the declarations in sqlparam give each place as "start-length", start being
the zero-based character offset in the stored text (a line break counts two characters).
This script puts the default values in, computes the offsets and writes the INSERTs.

Run from anywhere:  python3 reports/engine/templates/make_templates.py
"""
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
OUT = os.path.join(ROOT, "db", "templates.sql")

# name, layout file, SQL file, declarations: (slot, description, default)
TEMPLATES = [
    ("IPD-WARD-FOOD-STICKER-1-korvan", "sticker.layout.json", "sticker.sql", [
        (1, "มื้ออาหาร (ALL ทุกมื้อ)", "1"),
        (2, "วันที่สั่งอาหาร 1 จันทร์ - 7 อาทิตย์", "1"),
        (3, "รหัสหอผู้ป่วย (ว่าง ทุกหอผู้ป่วย)", ""),
        (4, "ประเภทเตียง (% ทุกประเภท)", "%"),
    ]),
    ("IPD-WARD-FOOD-STICKER-1-korvan-รายคน", "sticker.layout.json", "sticker-person.sql", [
        (1, "มื้ออาหาร (ALL ทุกมื้อ)", "1"),
        (2, "วันที่สั่งอาหาร 1 จันทร์ - 7 อาทิตย์", "1"),
        (3, "รหัสหอผู้ป่วย (ว่าง ทุกหอผู้ป่วย)", ""),
        (4, "รายการ AN ที่เลือก", '"1"'),
    ]),
    ("IPD-Nutrition-List-Summary-1-korvan", "foodlist.layout.json", "foodlist.sql", [
        (1, "รหัสหอผู้ป่วย (ว่างหรือ ALL ทุกหอผู้ป่วย)", ""),
        (2, "มื้ออาหาร (ALL ทุกมื้อ)", "1"),
        (3, "วันที่สั่งอาหาร 1 จันทร์ - 7 อาทิตย์", "1"),
        (4, "รหัสหอผู้ป่วยสำหรับหัวรายงาน", ""),
        (5, "ประเภทเตียง (% ทุกประเภท)", "%"),
    ]),
    ("IPD-Meal-Census-1-korvan", "census.layout.json", "census.sql", [
        (1, "มื้ออาหาร", "1"),
        (2, "วันที่สั่งอาหาร 1 จันทร์ - 7 อาทิตย์", "1"),
        (3, "รหัสหอผู้ป่วยในเครื่องหมายคำพูด คั่นด้วย ,", '""'),
    ]),
    ("IPD-Meal-No-Order-1-korvan", "noorder.layout.json", "noorder.sql", [
        (1, "มื้ออาหาร", "1"),
        (2, "วันที่สั่งอาหาร 1 จันทร์ - 7 อาทิตย์", "1"),
        (3, "รหัสหอผู้ป่วยในเครื่องหมายคำพูด คั่นด้วย ,", '""'),
    ]),
    # The change-only run fills these two with its own rows; their SQL text names the
    # columns and returns none.
    ("IPD-Meal-Changes-Summary-1-korvan", "changes-summary.layout.json", "changes.sql", []),
    ("IPD-Meal-Changes-Sticker-1-korvan", "changes-sticker.layout.json", "changes.sql", []),
]

MARK = re.compile(r"\{\{P(\d+)\}\}")


def build_sql(source, declarations):
    """The stored SQL text (CR LF) and the sqlparam text for it."""
    text = source.rstrip("\n").replace("\r\n", "\n").replace("\n", "\r\n")
    defaults = {slot: default for slot, _, default in declarations}
    spans = {}
    out = []
    pos = 0
    for m in MARK.finditer(text):
        slot = int(m.group(1))
        assert slot in defaults and slot not in spans, f"place P{slot} unknown or used twice"
        out.append(text[pos:m.start()])
        start = sum(len(s) for s in out)
        out.append(defaults[slot])
        spans[slot] = (start, len(defaults[slot]))
        pos = m.end()
    out.append(text[pos:])
    stored = "".join(out)
    assert sorted(spans) == sorted(defaults), "every declaration needs its place"
    assert all(ord(c) < 0x10000 for c in stored), "offsets count UTF-16 units"
    entries = []
    for slot, description, default in sorted(declarations):
        assert not any(c in description + default for c in ":^"), "':' and '^' end a field"
        start, length = spans[slot]
        assert stored[start:start + length] == default
        entries.append(f"{description}^{start}-{length}^{default}")
    # Statement lines (ending in ";") would run before the query: there must be none.
    assert not any(line.strip().endswith(";") for line in stored.split("\r\n"))
    return stored, ":".join(entries)


def literal(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'").replace("\r", "\\r").replace("\n", "\\n") + "'"


def lines_literal(text, sep):
    """A concat() of one literal per line, so the file stays readable."""
    parts = text.split(sep)
    pieces = [literal(p + sep) for p in parts[:-1]] + [literal(parts[-1])]
    return "concat(\n    " + ",\n    ".join(pieces) + ")"


def main():
    rows = []
    for name, layout_file, sql_file, declarations in TEMPLATES:
        with open(os.path.join(HERE, layout_file), encoding="utf-8") as f:
            layout = f.read().rstrip("\n")
        json.loads(layout)  # must be valid JSON
        with open(os.path.join(HERE, sql_file), encoding="utf-8") as f:
            sql, sqlparam = build_sql(f.read(), declarations)
        rows.append((name, layout, sql, sqlparam))

    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("-- The kitchen's report templates: food stickers for a ward, food stickers for\n")
        f.write("-- the ticked patients, and a ward's food list.\n")
        f.write("-- Generated by reports/engine/templates/make_templates.py from the layouts and\n")
        f.write("-- SQL texts beside it; edit those and run the script again.\n")
        f.write("--\n-- Parameters (as the print buttons pass them):\n")
        for name, _, _, sqlparam in rows:
            f.write(f"--   {name}: {sqlparam}\n")
        f.write("-- The sixth value (P6) of every print is the date chosen on the board, written\n")
        f.write("-- yyyy-mm-dd. It has no place in the SQL texts; the layouts read it with\n")
        f.write("-- GetUserParameter(5) and print it as the meal's date. A print without it (an\n")
        f.write("-- older caller) prints the first day from today with the order's weekday.\n")
        f.write("SET NAMES utf8mb4;\n")
        names = ", ".join(literal(r[0]) for r in rows)
        f.write(f"DELETE FROM reporttemplate WHERE name IN ({names});\n")
        for name, layout, sql, sqlparam in rows:
            f.write("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) VALUES (\n")
            f.write(f"  {literal(name)},\n")
            f.write(f"  {lines_literal(layout, chr(10))},\n")
            f.write(f"  {lines_literal(sql, chr(13) + chr(10))},\n")
            f.write(f"  {literal(sqlparam)},\n")
            f.write("  NULL, NULL);\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
