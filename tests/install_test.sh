#!/usr/bin/env bash
# make install's result, as a packager stages it: DESTDIR=stage, PREFIX=/usr. Every file in its
# place, the program stripped, the font left to the system, the metainfo valid, and the
# installed program running on the installed content alone.
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
usr=$stage/usr
fail() { echo "install_test: $*" >&2; exit 1; }
for f in bin/ridgeline share/applications/org.ridgeline.Ridgeline.desktop \
         share/metainfo/org.ridgeline.Ridgeline.metainfo.xml \
         share/icons/hicolor/256x256/apps/org.ridgeline.Ridgeline.png \
         share/ridgeline/content/scenes/Main.json share/ridgeline/content/locale/tr.json; do
  [ -e "$usr/$f" ] || fail "missing $f"
done
if readelf -S "$usr/bin/ridgeline" | grep -q '\.symtab'; then fail "bin/ridgeline is not stripped"; fi
[ ! -e "$usr/share/ridgeline/content/fonts/DejaVuSans.ttf" ] || fail "the font was copied"
if command -v help2man >/dev/null; then
  [ -s "$usr/share/man/man6/ridgeline.6" ] || fail "missing share/man/man6/ridgeline.6"
  grep -q 'EXIT STATUS\|Exit status' "$usr/share/man/man6/ridgeline.6" || fail "no exit statuses in the manual"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/org.ridgeline.Ridgeline.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the metainfo"
fi
# Run from the stage: its content must come from share/ridgeline, not the build tree.
log=$stage/run.log
"$usr/bin/ridgeline" --headless --scene Main --frames 5 --data-dir "$stage/data" >"$log" 2>&1 ||
  { cat "$log" >&2; fail "the installed ridgeline did not run"; }
grep -q "Stopped after 5 frames" "$stage/data/ridgeline.log" || fail "no clean stop in the log"
echo "install_test: ok"
