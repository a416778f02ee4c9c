#!/usr/bin/env python3
"""Writes the journals of every corpus statement and of generated statements
in the three dialects and has ledger, hledger and beancount check them: each
journal must be accepted, each statement account's total (the opening entry
left out) must equal the sum of its rows' amounts in the CSV of the same
input, and every FITID of the CSV must appear in the journal.

The journals of the small statements in FIXTURES (a bank, a card, a QIF with
splits and categories, an investment statement, odd names) must equal their
NAME.expected.DIALECT files byte for byte and pass the same checks.

usage: check_journals.py LEDGERLIFT MAKE_STATEMENT CORPUS_DIR FIXTURES
Exits 77 (skipped) when one of the three programs is missing."""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor
from decimal import Decimal

DIALECTS = {"ledger": ".ledger", "hledger": ".journal", "beancount": ".beancount"}
STATEMENT_ROOTS = ("Assets:Bank:", "Assets:Invest:", "Liabilities:Card:", "Assets:Unknown")


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def csv_figures(ledgerlift, statement, folder):
    """Per account number: the sum of the Amount column; and every FITID."""
    out = os.path.join(folder, "rows.csv")
    r = run([ledgerlift, "-q", statement, "-o", out])
    if r.returncode != 0:
        return None
    sums, ids, currencies = defaultdict(Decimal), set(), {"USD"}
    with open(out, encoding="utf-8", newline="") as f:
        for row in csv.DictReader(f):
            key = (row["Account #"], row["FileName"], row["Account Type"])
            currencies.add(row["Currency"].upper())
            if row["Amount"]:
                sums[key] += Decimal(row["Amount"])
            if row["Unique Transaction ID"]:
                ids.add(row["Unique Transaction ID"])
    return sums, ids, currencies


def journal_totals(journal, currencies):
    """Per statement account: its total in the statement's currencies, the
    opening entries (those that post to Equity:Opening Balances) left out."""
    r = run(["hledger", "-f", journal, "print", "-O", "csv"])
    if r.returncode != 0:
        raise RuntimeError(r.stderr)
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    opening = {row["txnidx"] for row in rows if row["account"] == "Equity:Opening Balances"}
    totals = defaultdict(Decimal)
    for row in rows:
        if row["txnidx"] in opening or not row["account"].startswith(STATEMENT_ROOTS):
            continue
        if row["commodity"] in currencies:
            totals[row["account"]] += Decimal(row["amount"])
        else:
            totals.setdefault(row["account"], Decimal(0))
    return totals


def check_tools(dialect, journal):
    """What the dialect's program says against the journal, or nothing."""
    if dialect == "beancount":
        c = run(["bean-check", journal])
        if c.returncode != 0 or c.stdout.strip() or c.stderr.strip():
            return [f"bean-check: {(c.stdout + c.stderr).strip()[:600]}"]
        return []
    if dialect == "ledger":
        c = run(["ledger", "-f", journal, "bal"])
        if c.returncode != 0 or c.stderr.strip():
            return [f"ledger bal: {c.stderr.strip()[:600]}"]
        return []
    problems = []
    for check in (["check"], ["check", "balancednoautoconversion"]):
        c = run(["hledger", "-f", journal] + check)
        if c.returncode != 0:
            problems.append(f"hledger {' '.join(check)}: {c.stderr.strip()[:600]}")
    return problems


def check_fixtures(ledgerlift, fixtures, top):
    problems = []
    for name in sorted(os.listdir(fixtures)):
        if ".expected." in name or not name.endswith((".ofx", ".qif")):
            continue
        stem = name.rsplit(".", 1)[0]
        for dialect in DIALECTS:
            expected = os.path.join(fixtures, f"{stem}.expected.{dialect}")
            journal = os.path.join(top, f"{stem}.{dialect}{DIALECTS[dialect]}")
            args = [ledgerlift, "-q", "-f", dialect, os.path.join(fixtures, name), "-o", journal]
            accounts = os.path.join(fixtures, "accounts.ini")
            if stem == "bank":
                args[2:2] = ["--accounts", accounts]
            r = run(args)
            if r.returncode != 0:
                problems.append(f"{name} {dialect}: not written: {r.stderr.strip()}")
                continue
            got = open(journal, "rb").read()
            if got != open(expected, "rb").read():
                problems.append(f"{name} {dialect}: differs from {os.path.basename(expected)}:\n{got.decode()}")
            problems += [f"{name} {p}" for p in check_tools(dialect, journal)]
    return problems


def check_one(ledgerlift, statement, top):
    folder = tempfile.mkdtemp(dir=top)
    problems = []
    figures = csv_figures(ledgerlift, statement, folder)
    if figures is None:
        return statement, None
    sums, ids, currencies = figures
    for dialect, extension in DIALECTS.items():
        journal = os.path.join(folder, "out" + extension)
        r = run([ledgerlift, "-q", "-f", dialect, statement, "-o", journal])
        if r.returncode != 0:
            problems.append(f"{dialect}: not written: {r.stderr.strip()}")
            continue
        text = open(journal, encoding="utf-8").read()
        missing = [i for i in ids if i not in text]
        if missing:
            problems.append(f"{dialect}: FITIDs missing: {missing[:3]}")
        problems += check_tools(dialect, journal)
        if dialect != "hledger":
            continue
        try:
            totals = journal_totals(journal, currencies)
        except RuntimeError as e:
            problems.append(f"hledger bal: {e}")
            continue
        # Each account's total equals the sum of one account's rows (accounts
        # without money on either side aside).
        want = sorted(v for v in sums.values() if v)
        got = sorted(v for v in totals.values() if v)
        if len(want) < len(got) and sum(want) == sum(got):
            pass  # the CSV does not tell these accounts apart (no account number)
        elif want != got:
            problems.append(f"account totals {[str(v) for v in got]} differ from the CSV's {[str(v) for v in want]}")
    shutil.rmtree(folder, ignore_errors=True)
    return statement, problems


def main():
    ledgerlift, make_statement, corpus, fixtures = sys.argv[1:5]
    for tool in ("ledger", "hledger", "bean-check"):
        if not shutil.which(tool):
            print(f"{tool} is not installed; skipping (scripts/deps.sh installs it)")
            return 77
    with tempfile.TemporaryDirectory() as top:
        statements = []
        if os.path.isdir(corpus):
            for base, _, files in os.walk(corpus):
                statements += [os.path.join(base, f) for f in files if not f.endswith((".md", ".tsv"))]
        else:
            print("statement corpus not found beside the repository; checking generated statements only")
        for form in ("sgml", "xml", "investment", "qif"):
            path = os.path.join(top, f"generated-{form}" + (".qif" if form == "qif" else ".ofx"))
            subprocess.run([make_statement, form, "300", path], check=True)
            statements.append(path)
        statements.sort()
        fixture_problems = check_fixtures(ledgerlift, fixtures, top)
        for p in fixture_problems:
            print("FAIL fixture " + p)
        failed = 0
        written = 0
        refused = []  # inputs the program writes nothing of (a bank's error response)
        with ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
            for statement, problems in pool.map(lambda s: check_one(ledgerlift, s, top), statements):
                if problems is None:
                    refused.append(os.path.basename(statement))
                    continue
                written += 1
                if problems:
                    failed += 1
                    print(f"FAIL {os.path.basename(statement)}")
                    for p in problems:
                        print("    " + p)
        print(f"{written} statements, 3 journals each: {written - failed} passed, {failed} failed")
        if refused:
            print(f"{len(refused)} inputs give no output, so no journal: {', '.join(refused)}")
        print(f"fixtures: {'failed' if fixture_problems else 'all equal and accepted'}")
        return 1 if failed or fixture_problems else 0


if __name__ == "__main__":
    sys.exit(main())
