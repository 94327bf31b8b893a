#!/usr/bin/python3
"""Peer benchmark: python3-dbf appending the address book's rows to a new dBase table.

Usage: python_dbf_insert.py ROWS.csv OUTPUT.dbf
The CSV (UTF-8, a header line of field names, logicals as T/F) holds the rows the C++ benchmark
generated. Only the appends and the closing are timed (time.perf_counter); the script prints
"us_per_row <value>" and "rows <count>" for the benchmark to read.
"""
import csv
import sys
import time

import dbf

# The address book's layout, in the CSV's column order: name, type, length.
FIELDS = (
    [("NUMDESTI", "N", 10), ("TITRE", "C", 15), ("PRENOM", "C", 30), ("DESTINATAI", "C", 40),
     ("SOCIETE", "C", 40), ("ADRESSE1", "C", 40), ("ADRESSE2", "C", 40), ("CODE_PO", "C", 5),
     ("VILLE", "C", 33), ("CODEPAYS", "C", 3), ("PAYS", "C", 40), ("TEL_BUR_1", "C", 15),
     ("TEL_BUR_2", "C", 15), ("FAX_BUREAU", "C", 15), ("TEL_MOBILE", "C", 15), ("TEL_DOMICI", "C", 15),
     ("FAX_DOMICI", "C", 15), ("E_MAIL_1", "C", 80), ("E_MAIL_2", "C", 80)]
    + [("LIBRE_%d" % i, "C", 80) for i in range(1, 9)]
    + [("NOTES", "M", 10), ("SELECT", "L", 1)]
    + [("SELECT_%d" % i, "L", 1) for i in range(1, 9)]
)


def field_definition(name, kind, length):
    if kind == "N":
        return "%s N(%d,0)" % (name, length)
    if kind == "C":
        return "%s C(%d)" % (name, length)
    return "%s %s" % (name, kind)


def convert(kind, text):
    if kind == "N":
        return int(text)
    if kind == "L":
        return text == "T"
    return text


def main():
    if len(sys.argv) != 3:
        sys.exit("usage : python_dbf_insert.py LIGNES.csv SORTIE.dbf")
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        header = next(reader)
        if header != [name for name, _, _ in FIELDS]:
            sys.exit("%s : colonnes inattendues" % sys.argv[1])
        kinds = [kind for _, kind, _ in FIELDS]
        rows = [tuple(convert(k, v) for k, v in zip(kinds, line)) for line in reader]

    table = dbf.Table(sys.argv[2], [field_definition(*f) for f in FIELDS], codepage="cp1252", dbf_type="db3")
    start = time.perf_counter()
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    table.close()
    elapsed = time.perf_counter() - start
    print("rows %d" % len(rows))
    print("us_per_row %.3f" % (elapsed * 1e6 / max(len(rows), 1)))


if __name__ == "__main__":
    main()
