#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The tagged structure of exported PDFs, read back with poppler's
# `pdfinfo -struct-text`, checked against the record each was made from:
#  - the document holds one section per page, of standard structure types
#    only (PDF 1.4's, which need no role map);
#  - each sheet's title is its one heading, H1, and no other level is used;
#  - the children's and the work places' lists are tables of rows of cells,
#    the column heads their first row(s) as TH with /Scope /Column, every
#    other row TD alone, every row as wide as the head, spans counted;
#  - each value of a list is one cell, whole however many lines it takes,
#    the rows in the list's order (those past the sheet's edge left out);
#  - the departure sheet's list of the family is one paragraph;
#  - the file claims PDF/A-1b, no PDF/UA, and says its language and that a
#    viewer shows its title.
#
#   pdf_structure.py RECORD.vkt FILE.pdf [RECORD.vkt FILE.pdf ...]
import re
import subprocess
import sys
import unicodedata

STANDARD = {"Document", "Sect", "H1", "P", "Table", "TR", "TH", "TD", "Span"}
TITLES = {0: ["СВЕДЕНИЯ НА ОТЪЕЗЖАЮЩЕГО ЗА ГРАНИЦУ"], 1: ["ЗАЯВЛЕНИЕ О ВЫДАЧЕ ЗАГРАНИЧНОГО ПАСПОРТА"], 2: []}
SPACED = "Т Р Е Б О В А Н И Е"  # drawn so, read as its word through /ActualText
CHILD_HEAD = [["Фамилия, имя, отчество", "Дата и место рождения"]]
WORK_HEAD = [["Месяц и год", "Должность и место работы с указанием Министерства (ведомства) без сокращений",
              "Место нахождения (адрес)"], ["поступл.", "ухода."]]


def record_lists(path):
    """The children (name, birth) and work places (from, to, position, address) of a record file."""
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("cp1251")
    lines = unicodedata.normalize("NFC", text.lstrip("\ufeff")).split("\r\n")
    at = 20
    children = []
    for _ in range(int(lines[at] or 0)):
        children.append((lines[at + 2], lines[at + 1]))
        at += 2
    at += 1
    places = []
    for _ in range(int(lines[at] or 0)):
        places.append(tuple(lines[at + 1:at + 5]))
        at += 4
    return children, places


def tree(raw):
    """pdfinfo -struct-text as nested dicts: type, kids, text lines, attribute lines."""
    root, stack = None, []
    for line in raw.split(b"\n"):
        body = line.strip()
        if not body:
            continue
        depth = len(line) - len(line.lstrip(b" "))
        if body.startswith(b'"'):
            stack[-1]["text"].append(body[1:-1].decode("utf-8", "replace"))
            continue
        if body.startswith(b"/"):
            stack[-1]["attrs"].append(body.decode("utf-8", "replace"))
            continue
        node = {"type": re.match(rb"\w+", body).group().decode(), "kids": [], "text": [], "attrs": [],
                "depth": depth}
        while stack and stack[-1]["depth"] >= depth:
            stack.pop()
        if stack:
            stack[-1]["kids"].append(node)
        else:
            root = node
        stack.append(node)
    return root


def walk(node):
    yield node
    for kid in node["kids"]:
        yield from walk(kid)


def joined(node):
    """The element's text, its lines joined as they were broken: at a space."""
    return " ".join(node["text"]).strip()


def span(cell, name):
    found = [a for a in cell["attrs"] if a.startswith(f"/{name} ")]
    return int(found[0].split()[1]) if found else 1


def check_table(table, head, rows, where):
    problems = []
    for kid in table["kids"]:
        if kid["type"] != "TR" or any(c["type"] not in ("TH", "TD") for c in kid["kids"]):
            return [f"{where}: a table holds {kid['type']} with {[c['type'] for c in kid['kids']]}"]
    trs = table["kids"]
    heads = [tr for tr in trs[:len(head)] if all(c["type"] == "TH" for c in tr["kids"])]
    if [[joined(c) for c in tr["kids"]] for tr in heads] != head:
        problems.append(f"{where}: the head reads {[[joined(c) for c in tr['kids']] for tr in trs[:len(head)]]}")
    for tr in heads:
        for cell in tr["kids"]:
            if "/Scope /Column" not in cell["attrs"]:
                problems.append(f"{where}: the head «{joined(cell)}» names no column (/Scope)")
    # Every row as wide as the first, the cells spanning rows counted in the
    # rows below them.
    width = sum(span(c, "ColSpan") for c in trs[0]["kids"])
    carried = []  # rows each column is still taken for
    for n, tr in enumerate(trs):
        taken = sum(1 for c in carried if c > 0)
        cells = sum(span(c, "ColSpan") for c in tr["kids"])
        if taken + cells != width:
            problems.append(f"{where}: row {n} is {taken + cells} columns wide, the head {width}")
        carried = [c - 1 for c in carried if c > 1]
        for cell in tr["kids"]:
            carried += [span(cell, "RowSpan") - 1] * span(cell, "ColSpan")
        carried = [c for c in carried if c > 0]
    body = trs[len(head):]
    if any(c["type"] != "TD" for tr in body for c in tr["kids"]):
        problems.append(f"{where}: a head cell below the head")
    read = [tuple(joined(c) for c in tr["kids"]) for tr in body]
    # The last rows of a long list stand at the page's edge: drawn there, as
    # on a printer, but cut off with the page, so they read as nothing.
    while read and not any(read[-1]) and len(read) < len(rows) and any(rows[len(read) - 1]):
        read.pop()
    wanted = [tuple(v.strip() for v in row) for row in rows[:len(read)]]
    if read != wanted or (rows and not read):
        problems.append(f"{where}: the rows read {read[:4]}, the record has {wanted[:4]} ({len(rows)} in all)")
    return problems


def check(record, pdf):
    raw = subprocess.run(["pdfinfo", "-struct-text", pdf], capture_output=True, check=True).stdout
    root = tree(raw)
    problems = []
    types = {n["type"] for n in walk(root)}
    if root["type"] != "Document" or not types <= STANDARD:
        problems.append(f"types {sorted(types - STANDARD)} outside the standard ones, or no Document")
    sheets = root["kids"]
    pages = int(re.search(rb"^Pages: +(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True).stdout,
                          re.M).group(1))
    if [s["type"] for s in sheets] != ["Sect"] * pages:
        problems.append(f"{len(sheets)} sections for {pages} pages")
    children, places = record_lists(record)
    for index, sheet in enumerate(sheets):
        headings = [n for n in walk(sheet) if re.fullmatch(r"H\d?", n["type"])]
        want = TITLES.get(index, [SPACED, SPACED])
        if [joined(h) for h in headings] != want or any(h["type"] != "H1" for h in headings):
            problems.append(f"sheet {index + 1}: headings {[(h['type'], joined(h)) for h in headings]}, wanted {want}")
        tables = [n for n in walk(sheet) if n["type"] == "Table"]
        if index in (1, 2):
            if len(tables) != 1:
                problems.append(f"sheet {index + 1}: {len(tables)} tables")
            else:
                problems += check_table(tables[0], CHILD_HEAD if index == 1 else WORK_HEAD,
                                        children if index == 1 else places, f"sheet {index + 1}")
        elif tables:
            problems.append(f"sheet {index + 1}: a table where the paper has none")
    if children and sheets:
        family = [n for n in walk(sheets[0]) if n["type"] == "P" and joined(n).startswith("Имена и год рождения")]
        text = joined(family[0]) if family else ""
        shown = [v.strip() for child in children for v in child]
        if len(family) != 1 or (len(children) < 5 and any(v not in text for v in shown)):
            problems.append(f"the family reads {[joined(f) for f in family]}")
    # The catalog and the metadata are not packed: they are read as written.
    data = open(pdf, "rb").read()
    for wanted in (b"/Lang (ru-RU)", b"/DisplayDocTitle true", b"/MarkInfo << /Marked true >>", b"<dc:title>",
                   b"<pdfaid:part>1</pdfaid:part>"):
        if wanted not in data:
            problems.append(f"no {wanted.decode()}")
    if b"pdfuaid" in data:
        problems.append("claims PDF/UA, which no validator here checks")
    return [f"{pdf} ({record}): {p}" for p in problems]


def main(args):
    problems = []
    for record, pdf in zip(args[::2], args[1::2]):
        problems += check(record, pdf)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
