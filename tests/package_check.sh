#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a distribution would take it: built by scripts/package
# from the source tree, holding what a desktop and a software centre expect,
# clean under lintian (every override carrying its reason), and working when
# unpacked into a throwaway root: version, and a PDF export of a record.
#
#   package_check.sh SOURCE_DIR WORK_DIR
set -euo pipefail
SOURCE=$1
WORK=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate pdfinfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/test installs it)"
done
ID=io.github.blankir.Blankir

DEB=$(BLANKIR_PACKAGE_DIR="$WORK" "$SOURCE/scripts/package" | tail -n 1)
[ -f "$DEB" ] || fail "scripts/package printed no package: $DEB"
echo "built $DEB"

# What it holds.
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/contents"
for path in \
    /usr/bin/blankir \
    /usr/share/applications/$ID.desktop \
    /usr/share/metainfo/$ID.metainfo.xml \
    /usr/share/mime/packages/blankir.xml \
    /usr/share/icons/hicolor/16x16/apps/$ID.png \
    /usr/share/icons/hicolor/32x32/apps/$ID.png \
    /usr/share/icons/hicolor/48x48/apps/$ID.png \
    /usr/share/icons/hicolor/64x64/apps/$ID.png \
    /usr/share/icons/hicolor/128x128/apps/$ID.png \
    /usr/share/icons/hicolor/scalable/apps/$ID.svg \
    /usr/share/man/man1/blankir.1.gz \
    /usr/share/man/ru/man1/blankir.1.gz \
    /usr/share/doc/blankir/copyright \
    /usr/share/doc/blankir/changelog.gz; do
  grep -qx "$path" "$WORK/contents" || fail "$path is not in the package"
done
grep -q 'GNU General Public License' "$SOURCE/LICENSE" || fail "LICENSE is not the GPL"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
# Alternatives that resolve on Debian 12 and 13 alike (and on 13's architectures
# where libcups2t64 does not provide libcups2).
for dep in 'fonts-liberation (>= 1:2) | fonts-liberation2' 'libcups2t64 | libcups2' \
    qt6-qpa-plugins qt6-translations-l10n; do
  [[ ", $DEPENDS," == *", $dep"[\ ,]* ]] || fail "the package does not depend on $dep: $DEPENDS"
done
[[ ", $DEPENDS," =~ ,\ libqt6widgets6(t64)?[\ ,] ]] || fail "the package does not depend on Qt's widgets: $DEPENDS"

[ "$(dpkg-deb -f "$DEB" Recommends)" = cups ] || fail "the package does not recommend cups"
[ "$(dpkg-deb -f "$DEB" Suggests)" = qt6-wayland ] || fail "the package does not suggest qt6-wayland"
# The unit tests ran in the package build.
grep -q 'tests passed' "$WORK/build.log" || fail "the package build ran no tests (see $WORK/build.log)"

# lintian, pedantic too: no error, warning or pedantic tag that is not overridden; every override says why.
LINTIAN_OUT="$WORK/lintian.txt"
if ! lintian --pedantic --fail-on error,warning,pedantic --display-info --show-overrides "$DEB" >"$LINTIAN_OUT" 2>&1; then
  cat "$LINTIAN_OUT" >&2
  fail "lintian"
fi
cat "$LINTIAN_OUT"
OVERRIDES="$SOURCE/debian/blankir.lintian-overrides"
if [ -f "$OVERRIDES" ]; then
  awk 'NF == 0 { reason = 0; next }
       /^#/ { reason = 1; next }
       !reason { print "override without a comment above it: " $0; bad = 1 }
       END { exit bad }' "$OVERRIDES" >&2 || fail "unjustified lintian override"
fi

# Unpacked into a throwaway root, the way dpkg would lay it out.
ROOT="$WORK/root"
rm -rf "$ROOT"
dpkg -x "$DEB" "$ROOT"
BIN="$ROOT/usr/bin/blankir"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$ID.metainfo.xml" || fail "metainfo rejected"
desktop-file-validate "$ROOT/usr/share/applications/$ID.desktop" || fail "desktop entry rejected"

# One version everywhere: the package, the program, the metainfo's release, the manual page.
PACKAGE_VERSION=$(dpkg-deb -f "$DEB" Version)
PROGRAM_VERSION=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BIN" --version)
[ "$PROGRAM_VERSION" = "blankir $PACKAGE_VERSION" ] || fail "blankir --version says '$PROGRAM_VERSION', the package is $PACKAGE_VERSION"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BIN" -platform offscreen --version)" = "$PROGRAM_VERSION" ] \
  || fail "blankir -platform offscreen --version"
RELEASE=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$ROOT/usr/share/metainfo/$ID.metainfo.xml")
[ "$RELEASE" = "$PACKAGE_VERSION" ] || fail "the metainfo's release is '$RELEASE', the package is $PACKAGE_VERSION"
zcat "$ROOT/usr/share/man/man1/blankir.1.gz" | grep -q "^\.TH BLANKIR 1 .*\"blankir $PACKAGE_VERSION\"" \
  || fail "the manual page is not of version $PACKAGE_VERSION"

# The packaged program exports a record without any display.
PDF="$WORK/two-former-surnames.pdf"
rm -f "$PDF"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$BIN" --export-pdf "$PDF" --date 2024-03-05 "$SOURCE/tests/data/two-former-surnames.vkt" \
  || fail "the packaged blankir could not export"
PAGES=$(pdfinfo "$PDF" | sed -n 's/^Pages: *//p')
[ "$PAGES" = 6 ] || fail "the exported PDF has ${PAGES:-no} pages, not 6"
echo "ok: package $PACKAGE_VERSION built, lintian clean, metainfo valid, the unpacked program exports 6 pages"
