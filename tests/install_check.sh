#!/usr/bin/env bash
# Installs the build into a staging folder and checks what a desktop needs:
# the program, a valid menu entry, the icon at its sizes, and the .vkt type
# tied to the program, so that a file manager opens a record with it.
#
#   install_check.sh BUILD_DIR
set -euo pipefail
BUILD=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate update-mime-database update-desktop-database; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages desktop-file-utils, shared-mime-info)"
done

STAGE=$(mktemp -d /tmp/blankir-install.XXXXXX)
trap 'rm -rf "$STAGE"' EXIT
DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >/dev/null
ROOT="$STAGE/usr"

[ -x "$ROOT/bin/blankir" ] || fail "bin/blankir not installed"
desktop-file-validate "$ROOT/share/applications/blankir.desktop" || fail "desktop entry rejected"
grep -qx 'Name=Бланкир' "$ROOT/share/applications/blankir.desktop" || fail "desktop entry not named Бланкир"
for icon in 16x16/apps/blankir.png 32x32/apps/blankir.png 64x64/apps/blankir.png scalable/apps/blankir.svg; do
  [ -s "$ROOT/share/icons/hicolor/$icon" ] || fail "icon $icon not installed"
done

# Build the caches a desktop would, inside the staging folder only.
update-mime-database "$ROOT/share/mime" >/dev/null
update-desktop-database "$ROOT/share/applications"
grep -q '^application/x-blankir-vkt:\*\.vkt$' "$ROOT/share/mime/globs" || fail "*.vkt is not the record type"
grep -q 'Анкета на загранпаспорт (VKT)' "$ROOT/share/mime/application/x-blankir-vkt.xml" || fail "type has no Russian name"
grep -q '^application/x-blankir-vkt=blankir.desktop;$' "$ROOT/share/applications/mimeinfo.cache" \
  || fail ".vkt files are not opened with blankir"
echo "ok: program, menu entry, icons and the .vkt type installed"
