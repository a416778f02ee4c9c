"""Reads a workbook with an independent reader (xlrd for .xls, openpyxl for
.xlsx) and compares it with the expected sheet: one sheet named as expected,
the expected number of rows, and every cell a text cell holding the expected
text. Run with the system interpreter:
    python3 check_workbook.py [--gnumeric] BOOK EXPECTED [BOOK EXPECTED ...]

EXPECTED is JSON: {"sheet": "Sheet1", "rows": [["text", ...], ...]}.
An expected empty text is an empty text cell in .xls and no cell in .xlsx
(the writer makes no cell for an empty text). .xlsx texts are compared after
undoing Excel's _xHHHH_ escapes, as Excel and LibreOffice read them.

--gnumeric also has gnumeric's ssconvert read each .xlsx book into CSV and
compares the texts it finds.
"""

import json
import sys


def last_row_with_text(rows, empty_counts):
    last = 0
    for index, row in enumerate(rows):
        if any(text != "" or empty_counts for text in row):
            last = index + 1
    return last


def check_xls(path, expected, problems):
    import xlrd

    book = xlrd.open_workbook(path)
    if book.nsheets != 1:
        problems.append("sheets: %d" % book.nsheets)
    sheet = book.sheet_by_index(0)
    if sheet.name != expected["sheet"]:
        problems.append("sheet name: %r" % sheet.name)
    rows = expected["rows"]
    want_rows = last_row_with_text(rows, True)
    if sheet.nrows != want_rows:
        problems.append("rows: %d, expected %d" % (sheet.nrows, want_rows))
    for r, row in enumerate(rows[: sheet.nrows]):
        for c, text in enumerate(row):
            if c >= sheet.row_len(r):
                problems.append("cell %d,%d missing" % (r + 1, c + 1))
                continue
            cell = sheet.cell(r, c)
            if cell.ctype != xlrd.XL_CELL_TEXT or cell.value != text:
                problems.append("cell %d,%d: type %d %r, expected %r" % (r + 1, c + 1, cell.ctype, cell.value[:80] if isinstance(cell.value, str) else cell.value, text[:80]))
        if sheet.row_len(r) > len(row):
            problems.append("row %d has %d cells, expected %d" % (r + 1, sheet.row_len(r), len(row)))


def check_xlsx(path, expected, problems):
    import openpyxl
    from openpyxl.utils.escape import unescape

    book = openpyxl.load_workbook(path)
    if len(book.worksheets) != 1:
        problems.append("sheets: %d" % len(book.worksheets))
    sheet = book.worksheets[0]
    if sheet.title != expected["sheet"]:
        problems.append("sheet name: %r" % sheet.title)
    rows = expected["rows"]
    want_rows = last_row_with_text(rows, False)
    have_rows = 0 if sheet.max_row == 1 and sheet.max_column == 1 and sheet.cell(1, 1).value is None else sheet.max_row
    if have_rows != want_rows:
        problems.append("rows: %d, expected %d" % (have_rows, want_rows))
    width = max(max((len(row) for row in rows), default=0), sheet.max_column)
    for r, row in enumerate(rows, start=1):
        for c in range(1, width + 1):
            text = row[c - 1] if c <= len(row) else ""
            cell = sheet.cell(r, c)
            if text == "":
                if cell.value is not None:
                    problems.append("cell %d,%d: %r, expected no cell" % (r, c, cell.value))
            elif cell.data_type != "s" or not isinstance(cell.value, str) or unescape(cell.value) != text:
                problems.append("cell %d,%d: type %s %r, expected %r" % (r, c, cell.data_type, str(cell.value)[:80], text[:80]))


def check_gnumeric(path, expected, problems):
    import csv
    import os
    import subprocess
    import tempfile
    from openpyxl.utils.escape import unescape

    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "sheet.csv")
        result = subprocess.run(["ssconvert", path, out], capture_output=True, text=True)
        if result.returncode != 0 or not os.path.exists(out):
            problems.append("ssconvert failed: %s" % (result.stderr.strip()[:200]))
            return
        with open(out, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
    want = expected["rows"][: last_row_with_text(expected["rows"], False)]
    if len(rows) != len(want):
        problems.append("gnumeric rows: %d, expected %d" % (len(rows), len(want)))
    for r, (have, row) in enumerate(zip(rows, want), start=1):
        width = max(len(have), len(row))
        have = have + [""] * (width - len(have))
        row = row + [""] * (width - len(row))
        for c, (text, wanted) in enumerate(zip(have, row), start=1):
            if unescape(text) != wanted:
                problems.append("gnumeric cell %d,%d: %r, expected %r" % (r, c, text[:80], wanted[:80]))


def main():
    args = sys.argv[1:]
    gnumeric = "--gnumeric" in args
    args = [a for a in args if a != "--gnumeric"]
    problems = []
    for path, expected_path in zip(args[0::2], args[1::2]):
        with open(expected_path, encoding="utf-8") as f:
            expected = json.load(f)
        found = []
        if path.lower().endswith(".xlsx"):
            check_xlsx(path, expected, found)
            if gnumeric:
                check_gnumeric(path, expected, found)
        else:
            check_xls(path, expected, found)
        problems += ["%s: %s" % (path, p) for p in found] if len(args) > 2 else found
    for problem in problems[:20]:
        print(problem)
    if len(problems) > 20:
        print("... and %d more" % (len(problems) - 20))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
