#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs PROGRAM against a private cupsd (private_cupsd.sh) with two queues
# whose backend writes every job to a file: front-desk, the default, and
# back-office. PROGRAM finds their names, the default first, in
# BLANKIR_TEST_QUEUES, and may remove a queue with lpadmin (CUPS_SERVER points
# at the private scheduler).
#
#   with_two_queues.sh PROGRAM [ARGS...]
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: a private cupsd runs its backends as root only for root; run the tests as root (scripts/test does)"
  exit 77
fi
for tool in cupsd lpadmin lpstat python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages cups-daemon, cups-client)"
done

source "$(dirname "${BASH_SOURCE[0]}")/private_cupsd.sh"
start_private_cupsd

lpadmin -p front-desk -E -v "capture:$WORK/out" 2>/dev/null
lpadmin -p back-office -E -v "capture:$WORK/out" 2>/dev/null
lpadmin -d front-desk
# A third queue whose driver file gives a printable area of nothing: the
# window refuses it with a message (BLANKIR_TEST_NO_AREA_QUEUE).
cat > "$WORK/no-area.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "NOAREA.PPD"
*Manufacturer: "Test"
*Product: "(No area)"
*ModelName: "No area"
*ShortNickName: "No area"
*NickName: "No area"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 0 0"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
lpadmin -p no-area -E -v "capture:$WORK/out" -P "$WORK/no-area.ppd" 2>/dev/null
# The default is the scheduler's alone: not the user's lpoptions nor the
# variables that name one.
mkdir -p "$WORK/home"
unset LPDEST PRINTER
export HOME="$WORK/home" BLANKIR_TEST_QUEUES="front-desk back-office" BLANKIR_TEST_NO_AREA_QUEUE=no-area
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" TZ="${TZ:-Europe/Moscow}"
"$@"
