"""Prints what LibreOffice Calc reads in a workbook's only sheet: for each row
after the header, the chosen columns (0-based, given after the path) as
type:value, where the type is Calc's own (float, date, string) and the value
the number, the date or the text. Calc opens the file headless, with a
profile of its own in a scratch folder that goes with the run."""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"


def main(path, columns):
    soffice = shutil.which("soffice")
    if not soffice:
        print("soffice is not installed (scripts/deps.sh installs it)")
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, HOME=scratch)
        subprocess.run(
            [soffice, "--headless", "--norestore", f"-env:UserInstallation=file://{scratch}/profile",
             "--convert-to", "fods", "--outdir", scratch, path],
            check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        stem = os.path.splitext(os.path.basename(path))[0]
        sheet = ET.parse(os.path.join(scratch, stem + ".fods"))
    rows = sheet.getroot().iter(f"{{{TABLE}}}table-row")
    next(rows, None)
    for row in rows:
        cells = []
        for cell in row.findall(f"{{{TABLE}}}table-cell"):
            repeat = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
            cells += [cell] * min(repeat, 64)
        if not any(cell.get(f"{{{OFFICE}}}value-type") for cell in cells):
            continue  # Calc writes rows past the last as empty ones
        out = []
        for c in columns:
            cell = cells[c] if c < len(cells) else None
            kind = cell.get(f"{{{OFFICE}}}value-type") if cell is not None else None
            if kind is None:
                out.append("empty")
            elif kind == "date":
                out.append("date:" + cell.get(f"{{{OFFICE}}}date-value"))
            elif kind == "string":
                out.append("string:" + "".join(cell.itertext()).strip())
            else:
                out.append(f"{kind}:{cell.get(f'{{{OFFICE}}}value')}")
        print("|".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], [int(c) for c in sys.argv[2:]]))
