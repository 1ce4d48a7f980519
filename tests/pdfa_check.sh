#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The PDFs as an archive and a reader take them: the export of each test
# record, and (as root) both print jobs of each as a private cupsd spools them,
# on a plain queue and on one whose printable area has fractional points, are
#  - valid PDF/A-1b to Apache PDFBox's preflight (Debian's libpdfbox2-java),
#    all files in one Java process, since Java is slow to start;
#  - sound to qpdf --check;
#  - titled with the applicant, while the spooler's job keeps its name;
#  - tagged: pdfinfo -struct-text reads a section per sheet and the
#    applicant's texts in the order the paper reads; in every export each
#    sheet's title a heading, the lists tables with their heads, each value
#    one element (pdf_structure.py);
#  - the same bytes from one record, one date and SOURCE_DATE_EPOCH.
# Skips (77) where Java or PDFBox is missing, once the rest has passed.
#
#   pdfa_check.sh BLANKIR RECORD.vkt
set -euo pipefail

BLANKIR=$1
RECORD=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in pdfinfo pdftotext qpdf python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages poppler-utils, qpdf, python3)"
done
# PDFBox's preflight needs Java and the jars as the packages install them:
# preflight and the PDFBox it checks with, and what PDFBox 2 needs besides on
# a Java newer than 8. Without them everything else is checked, then the test
# is skipped, saying why.
no_preflight=
command -v java >/dev/null || no_preflight="no java (package default-jre-headless)"
jar() { dpkg -L "$1" 2>/dev/null | grep -m1 "/$2\$" || true; }
CLASSPATH=
for wanted in libpdfbox2-java:preflight.jar libpdfbox2-java:pdfbox2.jar libpdfbox2-java:xmpbox.jar \
            libfontbox2-java:fontbox2.jar libjaxb-api-java:jaxb-api.jar libactivation-java:javax.activation.jar \
            libcommons-logging-java:commons-logging.jar; do
  path=$(jar "${wanted%%:*}" "${wanted#*:}")
  [ -n "$path" ] || no_preflight=${no_preflight:-"${wanted#*:} of ${wanted%%:*} is not installed"}
  CLASSPATH+=${CLASSPATH:+:}$path
done
export CLASSPATH

WORK=$(mktemp -d /tmp/blankir-pdfa.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen SOURCE_DATE_EPOCH=1709629200

# Five records: the test record; one without a name, whose title is the job's
# name alone; one whose name needs escaping in XML and whose lists run past
# the sheets' edges; one in UTF-8 whose surname has letters the face lacks,
# drawn as «?» and named whole in the title; one whose list values take
# several lines, some cells left empty (a row's first ones too).
# And the records at the reader's limits, with what the title and the copied
# surname must be: 8,200 and 10,000 characters the face lacks, each a code of
# its own (widths past one array); the longest line, 65,530 letters (a title
# past one string); control characters and non-characters (a space each when
# copied out); letters and their marks apart (composed on load).
python3 - "$RECORD" "$WORK" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().decode("cp1251").split("\r\n")
def save(name, fields, encoding="cp1251"):
    open(f"{sys.argv[2]}/{name}.vkt", "wb").write("\r\n".join(fields).encode(encoding) + b"\r\n")
save("lacking", ["Łukasz 名前 \U0001F600"] + lines[1:], "utf-8")
save("empty", [""] * 5 + ["0", "0"] + [""] * 13 + ["0", "0"])
head = lines[:20]
head[0], head[3] = "О'Нил <&>", "Анна-Мария"
children = [f"Ребёнок {i}\r\n01.01.20{i % 10}0 г. Москва" for i in range(60)]
work = [f"01.01.19{i % 90:02}\r\n31.12.19{i % 90:02}\r\nРабота {i}\r\nг. Москва" for i in range(60)]
save("long", head + ["60"] + children + ["60"] + work)
births = ["" if i % 3 == 0 else "01.01.2001 г. Москва, ул. Тверская, " * (i % 4 + 1) for i in range(8)]
children = [f"{births[i]}\r\n{'' if i == 4 else f'Ребёнок {i}'}" for i in range(8)]
work = [f"{'' if i == 5 else '01.01.1990'}\r\n{'' if i % 2 else '31.12.1999'}\r\n{'Инженер, ОАО «РКК Энергия» ' * (i % 4)}\r\n"
        f"{'г. Москва, ул. Тверская, д. 1 ' * (i % 3)}" for i in range(8)]
save("wrapped", lines[:20] + ["8"] + children + ["8"] + work)
limits = open(f"{sys.argv[2]}/limits", "w")
def limit(name, fields, title, copied, encoding="cp1251"):
    save(name, fields, encoding)
    print(f"{sys.argv[2]}/{name}.vkt\t{title}\t{copied}", file=limits)
job = "Загран-паспорт — "
cut = 1000 - 1 - len(job)  # kMostTitleUnits in pdf/PdfExport.h, less the «…»
for count in (8200, 10000):
    name = "".join(chr(0x4E00 + i) for i in range(count))
    limit(f"distinct-{count}", [name] + lines[1:], job + name[:cut] + "…", "", "utf-8")
limit("longest", ["Щ" * 65530] + lines[1:], job + "Щ" * cut + "…", "")
limit("controls", ["Ива\x01но\x07в\x0bа\x0c"] + lines[1:], job + "Ива но в а Анна Сергеевна", "Ива но в а")
limit("nonchar", ["Ива\ufffeно\ufdd0в\U0010ffffа"] + lines[1:], job + "Ива но в а Анна Сергеевна", "Ива но в а",
      "utf-8")
limit("apart", ["Е\u0308лкин"] + lines[1:3] + ["Андреи\u0306"] + lines[4:], job + "Ёлкин Андрей Сергеевна", "Ёлкин",
      "utf-8")
PY
records=("$RECORD" "$WORK/empty.vkt" "$WORK/long.vkt" "$WORK/lacking.vkt" "$WORK/wrapped.vkt")
titles=("Загран-паспорт — Иванова Анна Сергеевна" "Загран-паспорт" "Загран-паспорт — О'Нил <&> Анна-Мария Сергеевна"
  "Загран-паспорт — Łukasz 名前 😀 Анна Сергеевна" "Загран-паспорт — Иванова Анна Сергеевна")
copied=("" "" "" "" "")
while IFS=$'\t' read -r record title surname; do
  records+=("$record") titles+=("$title") copied+=("$surname")
done <"$WORK/limits"

files=()
for i in "${!records[@]}"; do
  out="$WORK/export-$i.pdf"
  "$BLANKIR" --export-pdf "$out" --date 2024-03-05 "${records[i]}" 2>"$WORK/stderr" \
    || { cat "$WORK/stderr" >&2; fail "--export-pdf ${records[i]} exited $?"; }
  files+=("$out")
  title=$(pdfinfo "$out" | sed -n 's/^Title: *//p')
  [ "$title" = "${titles[i]}" ] || fail "export of ${records[i]} is titled «$title», not «${titles[i]}»"
  # The text map read back: the surname on the first sheet, copied out.
  if [ -n "${copied[i]}" ]; then
    surname=$(pdftotext -f 1 -l 1 "$out" - | sed -n 's/^Фамилия: //p' | head -1)
    [ "$surname" = "${copied[i]}" ] || fail "export of ${records[i]} copies the surname out as «$surname», not «${copied[i]}»"
  fi
done
"$BLANKIR" --export-pdf "$WORK/again.pdf" --date 2024-03-05 "$RECORD" 2>/dev/null
cmp -s "$WORK/again.pdf" "${files[0]}" || fail "the same record, date and SOURCE_DATE_EPOCH gave different bytes"
echo "ok: exports titled with the applicant; the same record gives the same bytes"

# The structure reads as the paper does: the sections in the sheets' order,
# and on the departure sheet the applicant's surname, given name and
# patronymic in that order, each as its own paragraph.
pdfinfo -struct-text "${files[0]}" >"$WORK/struct" 2>&1 || fail "pdfinfo -struct-text: $(cat "$WORK/struct")"
python3 - "$WORK/struct" <<'PY' || fail "the tagged structure does not read as the sheets do"
import re, sys
raw = open(sys.argv[1], "rb").read()
# pdfinfo writes a section's title as the file's bytes, UTF-16 with its mark,
# up to the first zero byte: the sheet's name up to its first space or comma.
sections = [t.decode("utf-16") for t in re.findall(rb'^  Sect "(\xfe\xff.*?)"\n', raw, re.M | re.S)]
wanted = ["Сведения", "Заявление", "Заявление", "Требование", "Требование", "Требование"]
if sections != wanted:
    sys.exit(f"sections {sections}, wanted {wanted}")
first = raw.split(b'\n  Sect "')[1].decode("utf-8", "replace")
paragraphs = re.findall(r'^    (?:P|H1) \(block\)\n      "(.*)"$', first, re.M)
want = ["Фамилия: Иванова", "Имя: Анна", "Отчество: Сергеевна"]
at = [paragraphs.index(w) if w in paragraphs else -1 for w in want]
if paragraphs[:1] != ["СВЕДЕНИЯ НА ОТЪЕЗЖАЮЩЕГО ЗА ГРАНИЦУ"] or -1 in at or at != sorted(at):
    sys.exit(f"the departure sheet reads {paragraphs[:12]}")
# On the application's first sheet the hint on former names stands above item 2.
second = raw.split(b'\n  Sect "')[2].decode("utf-8", "replace")
paragraphs = re.findall(r'^    P \(block\)\n      "(.*)"$', second, re.M)
hint = next((i for i, p in enumerate(paragraphs) if p.startswith("если ранее имели")), -1)
item = next((i for i, p in enumerate(paragraphs) if p.startswith("2. Число")), -1)
if hint < 0 or item < 0 or hint > item:
    sys.exit(f"the application's first sheet reads {paragraphs[:12]}")
PY
echo "ok: pdfinfo -struct-text reads a section per sheet, the applicant's name in order, the hint above item 2 before it"
pairs=()
for i in "${!records[@]}"; do pairs+=("${records[i]}" "${files[i]}"); done
python3 "$(dirname "${BASH_SOURCE[0]}")/pdf_structure.py" "${pairs[@]}" || fail "the tagged structure of an export"
echo "ok: in ${#records[@]} exports each sheet's title is its heading, the lists are tables with their heads, each value one element"

if [ "$(id -u)" -eq 0 ] && command -v cupsd >/dev/null && command -v lpadmin >/dev/null; then
  SPOOLED=$WORK
  # The private cupsd sets WORK to its own folder.
  source "$(dirname "${BASH_SOURCE[0]}")/cups/private_cupsd.sh"
  start_private_cupsd
  trap 'cleanup; rm -rf "$SPOOLED"' EXIT
  lpadmin -p forms -E -v "capture:$WORK/out" 2>/dev/null
  # A printable area of fractional points; the document reaches the backend as it came.
  cat > "$WORK/fractional.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FRACTION.PPD"
*Manufacturer: "Test"
*Product: "(Fractional)"
*ModelName: "Fractional area"
*ShortNickName: "Fractional area"
*NickName: "Fractional area"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12.5 17.3 583.1 829.7"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
  lpadmin -p fractional -E -v "capture:$WORK/out" -P "$WORK/fractional.ppd" 2>/dev/null
  expected=0
  printed=(0 2 3)
  for queue in forms fractional; do
    for i in "${printed[@]}"; do
      "$BLANKIR" --print "$queue" --date 2024-03-05 "${records[i]}" 2>"$WORK/stderr" \
        || { cat "$WORK/stderr" >&2; fail "--print $queue ${records[i]} exited $?"; }
      expected=$((expected + 2))
    done
  done
  for _ in $(seq 1 300); do
    [ "$(ls "$WORK/out" | grep -c '^job-[0-9]*$')" -ge "$expected" ] && break
    sleep 0.1
  done
  mapfile -t jobs < <(ls "$WORK/out" | grep '^job-[0-9]*$' | sort -t- -k2 -n)
  [ ${#jobs[@]} -eq "$expected" ] || fail "expected $expected print jobs, found ${#jobs[@]}"
  for n in "${!jobs[@]}"; do
    job="$WORK/out/${jobs[n]}"
    # Jobs go out in pairs, a record's two, in the order printed.
    want=${titles[${printed[$(((n / 2) % ${#printed[@]}))]}]}
    title=$(pdfinfo "$job" | sed -n 's/^Title: *//p')
    [ "$title" = "$want" ] || fail "print job ${jobs[n]} is titled «$title», not «$want»"
    cp "$job" "$SPOOLED/${jobs[n]}.pdf"
    files+=("$SPOOLED/${jobs[n]}.pdf")
  done
  for _ in $(seq 1 50); do [ "$(grep -c . "$WORK/logs/page_log" 2>/dev/null || echo 0)" -ge "$expected" ] && break; sleep 0.1; done
  [ "$(grep -c 'name=Загран-паспорт sides=' "$WORK/logs/page_log" || true)" = "$expected" ] \
    || fail "the spooler's job names: $(cat "$WORK/logs/page_log" 2>/dev/null)"
  echo "ok: $expected print jobs spooled, titled with the applicant, each job named «Загран-паспорт»"
else
  echo "note: the print jobs are not checked here: a private cupsd needs root and the packages cups-daemon, cups-client"
fi

for f in "${files[@]}"; do
  qpdf --check "$f" >"$WORK/qpdf" 2>&1 || fail "qpdf --check $(basename "$f"): $(cat "$WORK/qpdf")"
  ! grep -q WARNING "$WORK/qpdf" || fail "qpdf --check $(basename "$f"): $(cat "$WORK/qpdf")"
done
echo "ok: qpdf --check passes ${#files[@]} files"

if [ -n "$no_preflight" ]; then
  echo "SKIP: PDFBox's preflight cannot run: $no_preflight; everything else passed"
  exit 77
fi
# Every file in one run of the validator: one XML report for the list.
printf '%s\n' "${files[@]}" >"$WORK/list"
(cd "$WORK" && java org.apache.pdfbox.preflight.Validator_A1b xml group "$WORK/list") >"$WORK/preflight.out" 2>&1 || true
python3 - "$WORK" "${files[@]}" <<'PY' || fail "PDFBox's preflight: not valid PDF/A-1b"
import glob, sys
import xml.etree.ElementTree as ET
work, files = sys.argv[1], sys.argv[2:]
reports = [f for f in glob.glob(f"{work}/*.xml")]
if not reports:
    sys.exit("no report from the validator: " + open(f"{work}/preflight.out").read()[-2000:])
seen = {}
for report in reports:
    for doc in ET.parse(report).getroot().iter("preflight"):
        name = doc.get("name")
        errors = [f'{e.findtext("code")} {e.findtext("details")}' for e in doc.iter("error")]
        seen[name] = (doc.find("executionTimeMS") is not None, errors, doc.findtext("isValid"))
bad = False
for f in files:
    key = next((k for k in seen if k and f.endswith(k)), None)
    if key is None:
        print(f"  {f}: not in the report", file=sys.stderr); bad = True; continue
    _, errors, valid = seen[key]
    if errors or valid != "true":
        bad = True
        print(f"  {f}: " + "; ".join(errors[:10]), file=sys.stderr)
sys.exit(1 if bad else 0)
PY
echo "ok: PDFBox's preflight: ${#files[@]} files valid PDF/A-1b"
