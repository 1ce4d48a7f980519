#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# libblankir-ui holds only the window, its pages and printing, and takes the
# layers below from the program: it is linked without a check of its
# unresolved names, so here it is loaded with every name bound at once, and
# the program's code is seen not to be in it twice.
#   ui_library_binds.sh BLANKIR RECORD
set -euo pipefail
blankir=$1
record=$2
library="$(dirname "$blankir")/libblankir-ui.so"
fail() { echo "FAIL: $*" >&2; exit 1; }

# --print loads the library first; with no print service it then fails, in
# its own words, on the queue.
set +e
err=$(LD_BIND_NOW=1 CUPS_SERVER=/nonexistent/cups.sock "$blankir" --print nosuchqueue "$record" 2>&1 >/dev/null)
code=$?
set -e
[[ $code == 1 ]] || fail "--print exited $code: $err"
[[ $err != *"библиотеку окна и печати"* ]] || fail "the library did not load: $err"
[[ $err == *"«nosuchqueue»"* ]] || fail "--print did not get to the queue: $err"

# What both use is the program's alone: the face, the streams, the record's reader.
exported=$(nm -D --defined-only "$blankir")
held=$(nm -D --defined-only "$library")
called=$(nm -D --undefined-only "$library")
for symbol in _Z14CheckSheetFacev _Z11FailCommandRK7QString _Z14ReadRecordFileRK7QStringR15ApplicantRecord; do
  grep -q " T $symbol\$" <<<"$exported" || fail "the program does not export $symbol"
  ! grep -q " $symbol\$" <<<"$held" || fail "libblankir-ui holds its own $symbol"
  grep -q " U $symbol\$" <<<"$called" || fail "libblankir-ui does not call $symbol"
done
echo "ok: libblankir-ui loads with every name bound, and takes the layers below from the program"
