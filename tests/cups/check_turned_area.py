#!/usr/bin/env python3
"""Checks the first page of a landscape request job against a printable area.

    check_turned_area.py JOB.pdf LEFT TOP RIGHT BOTTOM

The margins are in points on the landscape page. Every text and every dark
pixel of the page must lie inside the area, and the request must be scaled to
it: 1131 x 800 logical units over its width and height, so known texts stand
where the layout puts them.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

pdf = sys.argv[1]
left, top, right, bottom = (float(v) for v in sys.argv[2:6])
problems = []

bbox = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"],
                      check=True, capture_output=True).stdout
# pdftotext writes XHTML; drop the namespace to keep the lookups short.
root = ET.fromstring(re.sub(rb'\sxmlns="[^"]+"', b"", bbox, count=1))
page = root.find(".//page")
width, height = float(page.get("width")), float(page.get("height"))
area = (left, top, width - right, height - bottom)
words = [(w.text, float(w.get("xMin")), float(w.get("yMin")), float(w.get("xMax")), float(w.get("yMax")))
         for w in page.iter("word")]
if not words:
    sys.exit("no text on the first page")
for text, x0, y0, x1, y1 in words:
    if x0 < area[0] - 0.5 or y0 < area[1] - 0.5 or x1 > area[2] + 0.5 or y1 > area[3] + 0.5:
        problems.append(f"text {text!r} at ({x0:.1f}, {y0:.1f})-({x1:.1f}, {y1:.1f}) outside {area}")

# Points per logical unit across and down the area.
sx = (area[2] - area[0]) / 1131
sy = (area[3] - area[1]) / 800


def word(text, nth=0):
    found = sorted((w for w in words if w[0] == text), key=lambda w: (w[1], w[2]))
    if len(found) <= nth:
        sys.exit(f"{text!r} not found {nth + 1} times on the first page")
    return found[nth]


# "Исполнитель" starts each copy's line at logical x 20, y 142, the second
# copy 565 units to the right; "7." stands at y 572 in the same font size.
first, second, seven = word("Исполнитель", 0), word("Исполнитель", 1), word("7.", 0)
checks = [
    ("across, between the two copies", second[1] - first[1], 565 * sx),
    ("down, from Исполнитель to 7.", seven[2] - first[2], 430 * sy),
    ("from the left edge to the first copy", first[1], left + 20 * sx),
]
for what, seen, wanted in checks:
    # A letter's ink starts a little right of its pen position.
    if not (wanted - 0.5 <= seen <= wanted + 1.5):
        problems.append(f"{what}: {seen:.2f} pt, wanted {wanted:.2f} pt")

# Rules as well as texts: every dark pixel at 72 pixels per inch (a point each).
pgm = subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "72", "-gray", "-aa", "no", "-aaVector", "no", pdf],
                     check=True, capture_output=True).stdout
header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", pgm)
cols, rows = int(header.group(1)), int(header.group(2))
pixels = pgm[header.end():]
dark = [(i % cols, i // cols) for i, v in enumerate(pixels[:cols * rows]) if v < 128]
if not dark:
    sys.exit("nothing drawn on the first page")
xs, ys = [p[0] for p in dark], [p[1] for p in dark]
ink = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
if ink[0] < area[0] - 1 or ink[1] < area[1] - 1 or ink[2] > area[2] + 1 or ink[3] > area[3] + 1:
    problems.append(f"ink spans {ink}, outside {area}")
# The rules start where the texts do, at logical x 20.
if abs(ink[0] - (left + 20 * sx)) > 1.5:
    problems.append(f"leftmost ink at {ink[0]} pt, wanted {left + 20 * sx:.1f}")

for p in problems:
    print("  " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
