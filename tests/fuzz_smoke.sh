#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each libFuzzer target for a few seconds, from its seeds: a harness whose own
# model stops it on an ordinary input fails here, not after an hour of fuzzing.
#   fuzz_smoke.sh BUILD_DIR [SECONDS]
# The targets are built with clang under the sanitizers in BUILD_DIR/fuzz
# (scripts/fuzz, which installs clang when it is missing).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
export BLANKIR_FUZZ_DIR="$1/fuzz"
SECONDS_EACH="${2:-5}"
# One process a target: the point is that each runs, not how far it gets.
export BLANKIR_FUZZ_JOBS=1
status=0
for target in decode_record decode_long draw_sheets read_pieces pdf_export; do
  if "$HERE/../scripts/fuzz" "$target" "$SECONDS_EACH" > "$BLANKIR_FUZZ_DIR-$target.log" 2>&1; then
    # A target that ran no input at all has not been tried.
    runs=$(sed -n 's/^executions: \([0-9]*\) in all.*/\1/p' "$BLANKIR_FUZZ_DIR-$target.log" | tail -n 1)
    if [ "${runs:-0}" -gt 0 ]; then
      echo "$target: $runs inputs, no finding"
      continue
    fi
    echo "$target: ran no input" >&2
  else
    echo "$target: stopped with a finding or failed to build" >&2
  fi
  tail -n 40 "$BLANKIR_FUZZ_DIR-$target.log" >&2
  status=1
done
exit "$status"
