#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end through a real spooler: a private cupsd (its own configuration,
# spool, logs, socket and port under a temporary folder; never the machine's
# own), a queue whose backend writes every job it receives to a file, and
# `blankir --print QUEUE FILE` against it. A second queue has a driver file
# (PPD) whose printer cannot print 18 pt at the sides and 36 pt at top and
# bottom, and prints on both sides by default: its landscape job is read back
# from the spool and checked against the turned printable area.
#
#   print_through_cups.sh BLANKIR RECORD.vkt EXPECTED_LANDSCAPE_PAGES
set -euo pipefail

BLANKIR=$1
RECORD=$2
LANDSCAPE_PAGES=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a private cupsd runs its backends as root only for root; run the tests as root (scripts/test does)"
  exit 77
fi
for tool in cupsd lpadmin cupsenable cupsreject cupsdisable pdfinfo pdftotext pdftoppm python3 qpdf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages cups-daemon, cups-client, poppler-utils, qpdf)"
done

# The private cupsd, its capture backend and CUPS_SERVER (private_cupsd.sh).
source "$(dirname "${BASH_SOURCE[0]}")/private_cupsd.sh"
start_private_cupsd

lpadmin -p forms -E -v "capture:$WORK/out" 2>/dev/null
lpadmin -p refusing -E -v "capture:$WORK/out" 2>/dev/null
cupsreject refusing
lpadmin -p stopped -E -v "capture:$WORK/out" 2>/dev/null
cupsdisable stopped

# A4 with 18 pt unprintable at the sides and 36 pt at top and bottom; the
# document goes to the backend as it came.
cat > "$WORK/margins.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MARGINS.PPD"
*Manufacturer: "Test"
*Product: "(Margins)"
*ModelName: "Unequal margins"
*ShortNickName: "Unequal margins"
*NickName: "Unequal margins"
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
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *Duplex/Two-Sided: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: DuplexNoTumble
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
PPD
# lpadmin warns that printer drivers are deprecated; they still work.
lpadmin -p margins -E -v "capture:$WORK/out" -P "$WORK/margins.ppd" 2>/dev/null

# Driver files whose printable area cannot hold a sheet: none at all, turned
# inside out, reaching past the paper's edge. Each is refused before anything
# is sent, naming its queue and its area.
while read -r name area; do
  sed "s/^\*ImageableArea A4\/A4: .*/*ImageableArea A4\/A4: \"$area\"/" "$WORK/margins.ppd" > "$WORK/$name.ppd"
  lpadmin -p "$name" -E -v "capture:$WORK/out" -P "$WORK/$name.ppd" 2>/dev/null
done <<'AREAS'
area-zero 0 0 0 0
area-inverted 577 806 18 36
area-outside -36 -36 631 878
AREAS
export QT_QPA_PLATFORM=offscreen

# 1. Both jobs reach the queue.
"$BLANKIR" --print forms "$RECORD" 2>"$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "--print exited $?"; }
for _ in $(seq 1 300); do
  [ "$(ls "$WORK/out" | grep -c '^job-[0-9]*$')" -ge 2 ] && break
  sleep 0.1
done
mapfile -t jobs < <(ls "$WORK/out" | grep '^job-[0-9]*$' | sort -t- -k2 -n)
[ ${#jobs[@]} -eq 2 ] || fail "expected 2 jobs in the queue's output, found ${#jobs[@]}: $(ls "$WORK/out")"

pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }
# Width and height of each page as the viewer shows it (rotation applied).
orientations() {
  pdfinfo -f 1 -l 999 "$1" | awk '
    /^Page +[0-9]+ size:/ { w[$2] = $4; h[$2] = $6 }
    /^Page +[0-9]+ rot:/  { r[$2] = $4 }
    END { for (p in w) { W = w[p]; H = h[p]; if (r[p] % 180) { t = W; W = H; H = t }
          print (W > H ? "landscape" : "portrait") } }' | sort -u
}
portrait_job="$WORK/out/${jobs[0]}"
landscape_job="$WORK/out/${jobs[1]}"
[ "$(pages "$portrait_job")" = 3 ] || fail "portrait job has $(pages "$portrait_job") pages, expected 3"
[ "$(orientations "$portrait_job")" = portrait ] || fail "portrait job pages: $(orientations "$portrait_job")"
[ "$(pages "$landscape_job")" = "$LANDSCAPE_PAGES" ] || fail "landscape job has $(pages "$landscape_job") pages, expected $LANDSCAPE_PAGES"
[ "$(orientations "$landscape_job")" = landscape ] || fail "landscape job pages: $(orientations "$landscape_job")"
# Both jobs went to the spooler under the document name.
for _ in $(seq 1 50); do [ "$(grep -c . "$WORK/logs/page_log" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c 'name=Загран-паспорт sides=' "$WORK/logs/page_log" || true)" = 2 ] \
  || fail "job names in the page log: $(cat "$WORK/logs/page_log" 2>/dev/null)"
echo "ok: portrait job 3 pages, landscape job $LANDSCAPE_PAGES pages"

# 2. An unknown queue is an error, and nothing is printed anywhere.
before=$(ls "$WORK/out" | wc -l)
if "$BLANKIR" --print no-such-queue "$RECORD" 2>"$WORK/stderr"; then fail "--print to an unknown queue exited 0"; fi
grep -q 'no-such-queue' "$WORK/stderr" || fail "no message naming the unknown queue: $(cat "$WORK/stderr")"
echo "ok: unknown queue refused: $(head -n1 "$WORK/stderr")"

# 3. A queue that refuses jobs is reported, not taken for printed.
if "$BLANKIR" --print refusing "$RECORD" 2>"$WORK/stderr"; then fail "--print to a refusing queue exited 0"; fi
[ -s "$WORK/stderr" ] || fail "no message for a refused job"
echo "ok: refused job reported: $(head -n1 "$WORK/stderr")"
sleep 0.5
[ "$(ls "$WORK/out" | wc -l)" = "$before" ] || fail "a job came out although it should not have"
grep -q 'не принимает задания' "$WORK/stderr" || fail "refusal not in Russian: $(cat "$WORK/stderr")"

# 4. A stopped queue would hold the jobs without a word: refused up front.
if "$BLANKIR" --print stopped "$RECORD" 2>"$WORK/stderr"; then fail "--print to a stopped queue exited 0"; fi
grep -q 'остановлена' "$WORK/stderr" || fail "stopped queue not reported: $(cat "$WORK/stderr")"
echo "ok: stopped queue reported: $(head -n1 "$WORK/stderr")"

# 4a. A printable area that cannot hold a sheet: refused in one line that
# names the queue and the area, and nothing is sent.
before=$(ls "$WORK/out" | wc -l)
while read -r name told; do
  if "$BLANKIR" --print "$name" "$RECORD" 2>"$WORK/stderr"; then fail "--print to $name exited 0"; fi
  [ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "$name: $(cat "$WORK/stderr")"
  case "$(cat "$WORK/stderr")" in
    "blankir: не удалось напечатать на «$name»: область печати принтера $told"*"бланк на ней не поместится"*) ;;
    *) fail "$name told as: $(cat "$WORK/stderr")" ;;
  esac
  echo "ok: $name refused: $(cat "$WORK/stderr")"
done <<'AREAS'
area-zero 0 × 0 мм на бумаге 209,9 × 297 мм (поля: слева 0, сверху 297, справа 209,9, снизу 0 мм): она пустая
area-inverted -197,2 × -271,6 мм на бумаге 209,9 × 297 мм (поля: слева 203,6, сверху 284,3, справа 203,6, снизу 284,3 мм): она вывернута наизнанку
area-outside 235,3 × 322,4 мм на бумаге 209,9 × 297 мм (поля: слева -12,7, сверху -12,7, справа -12,7, снизу -12,7 мм): она выходит за край бумаги
AREAS
sleep 0.5
[ "$(ls "$WORK/out" | wc -l)" = "$before" ] || fail "a job came out of a queue whose area cannot hold a sheet"

# 5. The unequal-margin queue: the landscape job lies inside the turned
# printable area (36 pt at the sides, 18 pt at top and bottom, 770 x 559 pt)
# and is scaled to it; both jobs go out two-sided, bound as the dialog's
# default leaves them.
spooled_before=$(ls "$WORK/spool" | grep -c '^d' || true)
"$BLANKIR" --print margins "$RECORD" 2>"$WORK/stderr" || { cat "$WORK/stderr" >&2; fail "--print margins exited $?"; }
mapfile -t spooled < <(ls "$WORK/spool" | grep '^d' | sort)
[ ${#spooled[@]} -eq $((spooled_before + 2)) ] || fail "expected 2 more spooled documents: ${spooled[*]}"
landscape_doc="$WORK/spool/${spooled[-1]}"
# The spooled documents are the export's writer's (its producer's name, its
# subset faces), on the printer's page set-up, and sound to qpdf.
for doc in "$WORK/spool/${spooled[-2]}" "$landscape_doc"; do
  producer=$(pdfinfo "$doc" | sed -n 's/^Producer: *//p')
  [ "$producer" = "Бланкир" ] || fail "spooled document $(basename "$doc") made by «$producer», not by the export's writer"
  qpdf --check "$doc" >"$WORK/qpdf" 2>&1 || fail "qpdf --check $(basename "$doc"): $(cat "$WORK/qpdf")"
  ! grep -q WARNING "$WORK/qpdf" || fail "qpdf --check $(basename "$doc"): $(cat "$WORK/qpdf")"
done
echo "ok: spooled documents written by the export's writer, checked by qpdf"
[ "$(orientations "$landscape_doc")" = landscape ] || fail "spooled landscape job: $(orientations "$landscape_doc")"
python3 "$(dirname "$0")/check_turned_area.py" "$landscape_doc" 36 18 36 18 \
  || fail "landscape job on the unequal-margin queue is outside or not scaled to the turned printable area"
for _ in $(seq 1 100); do [ "$(grep -c 'sides=two' "$WORK/logs/page_log" 2>/dev/null || true)" -ge 2 ] && break; sleep 0.1; done
grep 'sides=' "$WORK/logs/page_log" | tail -n 2 > "$WORK/sides"
grep -q 'sides=two-sided-long-edge' <(head -n1 "$WORK/sides") || fail "portrait job sides: $(cat "$WORK/sides")"
# The driver's default names the long edge; an edge named is kept when turned.
grep -q 'sides=two-sided-long-edge' <(tail -n1 "$WORK/sides") || fail "landscape job sides: $(cat "$WORK/sides")"
echo "ok: landscape job inside the turned area; sides received: $(tr '\n' ' ' < "$WORK/sides")"

# 6. Many records in one run: both jobs of each record in order; a record
# that cannot be read is named and skipped; a stopped queue fails the whole
# run in one line before anything is printed.
before=$(ls "$WORK/out" | grep -c '^job-[0-9]*$' || true)
if "$BLANKIR" --print forms "$RECORD" "$WORK/missing.vkt" "$RECORD" 2>"$WORK/stderr"; then
  fail "--print with a missing record exited 0"
fi
grep -q 'не удалось загрузить «.*missing.vkt»' "$WORK/stderr" || fail "missing record not named: $(cat "$WORK/stderr")"
[ "$(tail -n1 "$WORK/stderr")" = "blankir: напечатано 2 из 3 анкет." ] || fail "last line: $(tail -n1 "$WORK/stderr")"
for _ in $(seq 1 300); do
  [ "$(ls "$WORK/out" | grep -c '^job-[0-9]*$')" -ge $((before + 4)) ] && break
  sleep 0.1
done
mapfile -t jobs < <(ls "$WORK/out" | grep '^job-[0-9]*$' | sort -t- -k2 -n | tail -n +$((before + 1)))
[ ${#jobs[@]} -eq 4 ] || fail "expected 4 more jobs, found ${#jobs[@]}"
for i in 0 2; do
  [ "$(orientations "$WORK/out/${jobs[i]}")" = portrait ] || fail "job $((i + 1)) of the run is not the portrait job"
  [ "$(orientations "$WORK/out/${jobs[i + 1]}")" = landscape ] || fail "job $((i + 2)) of the run is not the landscape job"
done
before=$(ls "$WORK/out" | wc -l)
if "$BLANKIR" --print stopped "$RECORD" "$RECORD" 2>"$WORK/stderr"; then fail "--print of many to a stopped queue exited 0"; fi
[ "$(wc -l < "$WORK/stderr")" = 2 ] && grep -q 'остановлена' "$WORK/stderr" \
  || fail "stopped queue for many records: $(cat "$WORK/stderr")"
sleep 0.5
[ "$(ls "$WORK/out" | wc -l)" = "$before" ] || fail "a job came out of a run refused up front"
echo "ok: two records printed in order, a missing one named; a stopped queue refused once"
