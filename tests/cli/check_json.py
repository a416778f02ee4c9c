"""Compares JSON lines with the CSV file of the same rows: every JSON value is
the CSV cell of its column (numbers as numbers, dates as the CSV's
yyyy-mm-dd text), and every empty CSV cell is absent from the JSON.

Usage: check_json.py OUT.json OUT.csv KEY...   (the keys in column order)
"""
import csv
import json
import sys


def main():
    json_path, csv_path, keys = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(json_path, encoding="utf-8") as f:
        objects = [json.loads(line) for line in f]
    with open(csv_path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))[1:]
    problems = []
    if len(objects) != len(rows):
        problems.append(f"{len(objects)} JSON lines, {len(rows)} CSV rows")
    for n, (obj, row) in enumerate(zip(objects, rows), 1):
        if set(obj) - set(keys):
            problems.append(f"line {n}: unknown keys {sorted(set(obj) - set(keys))}")
        for key, cell in zip(keys, row):
            if cell == "":
                if key in obj:
                    problems.append(f"line {n}: {key} present for an empty cell")
                continue
            if key not in obj:
                problems.append(f"line {n}: {key} missing for {cell!r}")
                continue
            value = obj[key]
            if isinstance(value, bool):
                ok = cell == ("Yes" if value else "No")
            elif isinstance(value, (int, float)):
                ok = abs(value - float(cell.replace(",", ""))) < 1e-9
            else:
                ok = value == cell
            if not ok:
                problems.append(f"line {n}: {key} is {value!r}, the CSV has {cell!r}")
    print("\n".join(problems) if problems else "ok")


main()
