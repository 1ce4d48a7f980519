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
grep -qx 'Name\[ru\]=Бланкир' "$DESKTOP" || fail "desktop entry not named Бланкир in Russian"
# Docks tie a window to its launcher by the window's class (X11: Qt's
# application name, "blankir") or its application id (Wayland: the desktop
# file's name, which main.cpp gives Qt); the icon goes by the id too.
grep -qx 'StartupWMClass=blankir' "$DESKTOP" || fail "desktop entry does not name the window's class"
grep -qx "Icon=$ID" "$DESKTOP" || fail "desktop entry's icon is not $ID"
METAINFO="$ROOT/share/metainfo/$ID.metainfo.xml"
appstreamcli validate --no-net "$METAINFO" >/dev/null || { appstreamcli validate --no-net "$METAINFO"; fail "metainfo rejected"; }
# Pedantic, nothing but notes: the "info" lines (I:) are explained in docs/hacking.md.
PEDANTIC=$(appstreamcli validate --no-net --pedantic --no-color "$METAINFO" 2>&1 || true)
if grep -qE '^[EW]: ' <<<"$PEDANTIC"; then echo "$PEDANTIC" >&2; fail "metainfo: errors or warnings under --pedantic"; fi
# The same names everywhere: English where untranslated, Russian for ru.
python3 - "$DESKTOP" "$METAINFO" "$ROOT/share/mime/packages/blankir.xml" <<'PY' || fail "desktop entry, metainfo and file type disagree"
import configparser, sys, xml.etree.ElementTree as ET
desktop = configparser.RawConfigParser(strict=True, interpolation=None)
desktop.optionxform = str
desktop.read(sys.argv[1], encoding="utf-8")
entry = desktop["Desktop Entry"]
meta = ET.parse(sys.argv[2]).getroot()
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
def meta_text(tag, lang):
    return [e.text for e in meta.findall(tag) if e.get(LANG) == lang]
mime = ET.parse(sys.argv[3]).getroot()
NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
comments = {e.get(LANG): e.text for e in mime.iter(NS + "comment")}
problems = []
for key, tag in (("Name", "name"), ("Comment", "summary")):
    for lang, suffix in ((None, ""), ("ru", "[ru]")):
        if meta_text(tag, lang) != [entry.get(key + suffix)]:
            problems.append(f"{key}{suffix}={entry.get(key + suffix)!r} but metainfo <{tag}> {lang or ''}: {meta_text(tag, lang)}")
def cyrillic(text):
    return any("\u0400" <= c <= "\u04ff" for c in text or "")
for key in ("Name", "GenericName", "Comment"):
    if cyrillic(entry.get(key)) or not cyrillic(entry.get(key + "[ru]")):
        problems.append(f"{key} is not English with a Russian {key}[ru]")
if cyrillic(comments.get(None)) or not cyrillic(comments.get("ru")) or set(comments) != {None, "ru"}:
    problems.append(f"the file type's comments are not one English and one Russian: {comments}")
icon = mime.find(f"{NS}mime-type/{NS}icon")
if icon is None or icon.get("name") != entry.get("Icon"):
    problems.append("the file type's icon is not the desktop entry's")
shots = [e.text for e in meta.iter("image")]
if not shots or any("/docs/window-" not in s or "/main/" in s for s in shots):
    problems.append(f"screenshots are not the window's at a release: {shots}")
for p in problems:
    print("  " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$METAINFO" || fail "metainfo does not launch $ID.desktop"
grep -q '<mediatype>application/x-blankir-vkt</mediatype>' "$METAINFO" || fail "metainfo does not name the .vkt type"
[ -s "$ROOT/share/man/man1/blankir.1" ] || fail "manual page not installed"
grep -q '^\.SH ОПИСАНИЕ' "$ROOT/share/man/ru/man1/blankir.1" || fail "Russian manual page not installed"
for size in 16 32 48 64 128; do
  icon="$ROOT/share/icons/hicolor/${size}x$size/apps/$ID.png"
  [ -s "$icon" ] || fail "icon ${size}x$size/apps/$ID.png not installed"
  [ "$(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:]))' "$icon")" \
    = "$size $size" ] || fail "$icon is not $size px"
done
[ -s "$ROOT/share/icons/hicolor/scalable/apps/$ID.svg" ] || fail "icon scalable/apps/$ID.svg not installed"

# Build the caches a desktop would, inside the staging folder only.
update-mime-database "$ROOT/share/mime" >/dev/null
update-desktop-database "$ROOT/share/applications"
grep -q '^application/x-blankir-vkt:\*\.vkt$' "$ROOT/share/mime/globs" || fail "*.vkt is not the record type"
grep -q '<comment xml:lang="ru">Анкета на загранпаспорт (VKT)</comment>' "$ROOT/share/mime/application/x-blankir-vkt.xml" \
  || fail "type has no Russian name"
grep -q "^application/x-blankir-vkt=$ID.desktop;\$" "$ROOT/share/applications/mimeinfo.cache" \
  || fail ".vkt files are not opened with blankir"
echo "ok: program, menu entry, icons, the .vkt type, metainfo and manual page installed"
