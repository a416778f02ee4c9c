"""Reads a workbook with an independent reader (xlrd for .xls, openpyxl for
.xlsx) and compares it with the expected sheet: one sheet named as expected,
the expected number of rows, and every cell a text cell holding the expected
text. Run with the system interpreter: python3 check_workbook.py BOOK EXPECTED.

EXPECTED is JSON: {"sheet": "Sheet1", "rows": [["text", ...], ...]}.
An expected empty text is an empty text cell in .xls and no cell in .xlsx
(libxlsxwriter writes no cell for an empty string). .xlsx texts are compared
after undoing Excel's _xHHHH_ escapes, as Excel and LibreOffice read them.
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


def main():
    path, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    if path.lower().endswith(".xlsx"):
        check_xlsx(path, expected, problems)
    else:
        check_xls(path, expected, problems)
    for problem in problems[:20]:
        print(problem)
    if len(problems) > 20:
        print("... and %d more" % (len(problems) - 20))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
