#!/usr/bin/env python3
"""Builds db/templates.sql: the kitchen's report templates for table reporttemplate.

Each template is a layout (JSON, our report engine's format) and an SQL text whose
parameter places are written {{P1}} .. {{P10}}. The SQL text is stored with CR LF line
breaks, and the declarations in sqlparam give each place as "start-length", start being
the zero-based character offset in the stored text (a line break counts two characters).
This script puts the default values in, computes the offsets and writes the statements
that replace the rows: under any server sql_mode, and all or nothing (the head of the
written file says how).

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
    # The trays the check marked for a meal (banner or hold): filled by the program too.
    ("IPD-Meal-Specials-1-korvan", "specials.layout.json", "specials.sql", []),
    # The production sheet and the storeroom's pull list: filled by the program too.
    ("IPD-Meal-Production-1-korvan", "production.layout.json", "production.sql", []),
    ("IPD-Meal-PullList-1-korvan", "pulllist.layout.json", "pulllist.sql", []),
]

MARK = re.compile(r"\{\{P(\d+)\}\}")

# Name prefixes of the rows while a load runs: the new rows before they take their names,
# the old ones before they are deleted. No print asks for a name starting so.
STAGED = "galloran-load:"
RETIRED = "galloran-old:"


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


# Characters written as char(...) instead of inside a quoted literal: a backslash is an
# escape or a plain character depending on the server's sql_mode (NO_BACKSLASH_ESCAPES),
# and the mariadb client reads it as the start of a command of its own when it thinks
# the server takes it literally; line breaks keep the file's lines short. The file holds
# no backslash at all, so any client and any server mode read it alike.
SPECIAL = {"\r\n": "char(13, 10 using utf8mb4)", "\n": "char(10 using utf8mb4)",
           "\r": "char(13 using utf8mb4)", "\\": "char(92 using utf8mb4)"}
SPECIAL_RE = re.compile("|".join(re.escape(k) for k in SPECIAL))


def literal(text):
    """An SQL expression for text: quoted pieces (a quote doubled) and char() for the rest."""
    pieces = []
    pos = 0
    for m in SPECIAL_RE.finditer(text):
        if m.start() > pos:
            pieces.append("'" + text[pos:m.start()].replace("'", "''") + "'")
        pieces.append(SPECIAL[m.group(0)])
        pos = m.end()
    if pos < len(text) or not pieces:
        pieces.append("'" + text[pos:].replace("'", "''") + "'")
    out = pieces[0] if len(pieces) == 1 else "concat(" + ", ".join(pieces) + ")"
    assert "\\" not in out
    return out


def lines_literal(text, sep):
    """A concat() of the lines, each with its line break, so the file stays readable."""
    parts = text.split(sep)
    pieces = []
    for i, part in enumerate(parts):
        last = i == len(parts) - 1
        line = [literal(part)] if part or last else []
        if not last:
            line.append(SPECIAL[sep])
        pieces.append(", ".join(line))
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

    names = [r[0] for r in rows]
    staged = [STAGED + n for n in names]
    retired = [RETIRED + n for n in names]

    def name_list(items):
        return "(" + ", ".join(literal(n) for n in items) + ")"

    header = [
        "The kitchen's report templates: food stickers for a ward and for the ticked",
        "patients, a ward's food list, the meal census, the list of patients without an",
        "order, and the change-only run's summary page and stickers.",
        "Generated by reports/engine/templates/make_templates.py from the layouts and",
        "SQL texts beside it; edit those and run the script again.",
        "",
        "Parameters (as the print buttons pass them):",
        *[f"  {name}: {sqlparam}" for name, _, _, sqlparam in rows],
        "The sixth value (P6) of every print is the date chosen on the board, written",
        "yyyy-mm-dd. It has no place in the SQL texts; the layouts read it with",
        "GetUserParameter(5) and print it as the meal's date. A print without it (an",
        "older caller) prints the first day from today with the order's weekday.",
        "",
        "How the file replaces the rows. It sets its own session mode (and puts the",
        "old one back at the end), so the server's sql_mode does not change how it",
        "reads, and it holds no backslash (a line break is char(13, 10), a backslash",
        "char(92)), so no client takes one for a command of its own. The new rows go in",
        f'first under names starting "{STAGED}"; only when all of them are',
        "there does one statement give them their names and the old rows names",
        f'starting "{RETIRED}", which are then deleted, all in one transaction.',
        "A load that stops on an error therefore leaves the old rows in place, also on",
        "a table without transactions (MyISAM), where at most the new rows under their",
        "load names stay behind until the next load removes them. Other rows,",
        "per-computer variants (name--COMPUTER) included, are not touched.",
    ]
    for line in header:
        assert "\\" not in line, line

    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        for line in header:
            f.write(("-- " + line).rstrip() + "\n")
        f.write("SET NAMES utf8mb4;\n")
        f.write("SET @galloran_sql_mode = @@SESSION.sql_mode;\n")
        f.write("SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION';\n")
        f.write("START TRANSACTION;\n")
        f.write(f"DELETE FROM reporttemplate WHERE name IN {name_list(staged + retired)};\n")
        for name, layout, sql, sqlparam in rows:
            f.write("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) VALUES (\n")
            f.write(f"  {literal(STAGED + name)},\n")
            f.write(f"  {lines_literal(layout, chr(10))},\n")
            f.write(f"  {lines_literal(sql, chr(13) + chr(10))},\n")
            f.write(f"  {literal(sqlparam)},\n")
            f.write("  NULL, NULL);\n")
        f.write(f"SET @galloran_loaded = (SELECT count(*) FROM reporttemplate WHERE name IN {name_list(staged)});\n")
        f.write("UPDATE reporttemplate\n")
        f.write(f"  SET name = IF(left(name, {len(STAGED)}) = {literal(STAGED)}, substring(name, {len(STAGED) + 1}), concat({literal(RETIRED)}, name))\n")
        f.write(f"  WHERE @galloran_loaded = {len(rows)}\n")
        f.write(f"    AND name IN {name_list(names + staged)};\n")
        f.write(f"DELETE FROM reporttemplate WHERE name IN {name_list(retired)};\n")
        f.write("COMMIT;\n")
        f.write("SET SESSION sql_mode = @galloran_sql_mode;\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
