"""Prints a workbook's only sheet as lines of comma-joined cell texts, read with
an independent reader (xlrd for .xls, openpyxl for .xlsx). Exits 1 when a cell
is not a text cell or the book has more than one sheet."""

import sys


def main(path):
    rows = []
    if path.lower().endswith(".xls"):
        import xlrd

        book = xlrd.open_workbook(path)
        if book.nsheets != 1:
            return 1
        sheet = book.sheet_by_index(0)
        for r in range(sheet.nrows):
            cells = sheet.row(r)
            if any(c.ctype not in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY) for c in cells):
                return 1
            rows.append([c.value for c in cells])
    else:
        import openpyxl

        book = openpyxl.load_workbook(path)
        if len(book.worksheets) != 1:
            return 1
        for row in book.worksheets[0].iter_rows():
            if any(c.value is not None and c.data_type != "s" for c in row):
                return 1
            rows.append(["" if c.value is None else c.value for c in row])
    width = max((len(r) for r in rows), default=0)
    for row in rows:
        row = list(row) + [""] * (width - len(row))
        sys.stdout.write(",".join(row) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
