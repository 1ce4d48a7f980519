#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a staging folder and checks what a desktop needs:
# the program, a valid menu entry, the icon at its sizes, and the .vkt type
# tied to the program, so that a file manager opens a record with it; the
# software centre's metainfo and the manual page.
#
#   install_check.sh BUILD_DIR
set -euo pipefail
BUILD=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate update-mime-database update-desktop-database appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages desktop-file-utils, shared-mime-info, appstream)"
done
ID=io.github.blankir.Blankir

STAGE=$(mktemp -d /tmp/blankir-install.XXXXXX)
trap 'rm -rf "$STAGE"' EXIT
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >/dev/null
ROOT="$STAGE/usr"

[ -x "$ROOT/bin/blankir" ] || fail "bin/blankir not installed"
# The window and printing are a private library the installed program finds
# by itself: a print to a queue that does not exist gets as far as asking CUPS.
compgen -G "$ROOT/lib/*blankir/libblankir-ui.so" >/dev/null || compgen -G "$ROOT/lib/*/blankir/libblankir-ui.so" >/dev/null \
  || fail "the private library libblankir-ui.so is not installed"
RECORD="$(dirname "$0")/data/two-former-surnames.vkt"
PRINTED=$(CUPS_SERVER=/nonexistent "$ROOT/bin/blankir" --print no-such-queue "$RECORD" 2>&1 || true)
[[ "$PRINTED" == *"не удалось напечатать"* ]] || fail "the installed program does not load its private library: $PRINTED"
DESKTOP="$ROOT/share/applications/$ID.desktop"
desktop-file-validate "$DESKTOP" || fail "desktop entry rejected"
grep -qx 'Name=Бланкир' "$DESKTOP" || fail "desktop entry not named Бланкир"
METAINFO="$ROOT/share/metainfo/$ID.metainfo.xml"
appstreamcli validate --no-net "$METAINFO" >/dev/null || { appstreamcli validate --no-net "$METAINFO"; fail "metainfo rejected"; }
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$METAINFO" || fail "metainfo does not launch $ID.desktop"
grep -q '<mediatype>application/x-blankir-vkt</mediatype>' "$METAINFO" || fail "metainfo does not name the .vkt type"
[ -s "$ROOT/share/man/man1/blankir.1" ] || fail "manual page not installed"
for icon in 16x16/apps/blankir.png 32x32/apps/blankir.png 64x64/apps/blankir.png scalable/apps/blankir.svg; do
  [ -s "$ROOT/share/icons/hicolor/$icon" ] || fail "icon $icon not installed"
done

# Build the caches a desktop would, inside the staging folder only.
update-mime-database "$ROOT/share/mime" >/dev/null
update-desktop-database "$ROOT/share/applications"
grep -q '^application/x-blankir-vkt:\*\.vkt$' "$ROOT/share/mime/globs" || fail "*.vkt is not the record type"
grep -q 'Анкета на загранпаспорт (VKT)' "$ROOT/share/mime/application/x-blankir-vkt.xml" || fail "type has no Russian name"
grep -q "^application/x-blankir-vkt=$ID.desktop;\$" "$ROOT/share/applications/mimeinfo.cache" \
  || fail ".vkt files are not opened with blankir"
echo "ok: program, menu entry, icons, the .vkt type, metainfo and manual page installed"
