#!/usr/bin/env bash
# The Debian package: CPack builds it from this build (as `make package`
# does, into a scratch folder); it depends on libnice10, which the game
# loads itself; lintian finds no error and no warning; its
# desktop entry (with its host and join actions) and AppStream metadata pass
# their validators, alone and together in the unpacked tree; it holds
# exactly the files `cmake --install` (what `make install` runs) installs;
# unpacked with dpkg -x, its launcher answers --help with no display, and
# started from another folder it shows the game with its icon and quits on
# Esc Esc.
# Usage: bash package.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup package "$1"
E2E_T0=$EPOCHREALTIME
e2e_sound_config ""
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
  command -v $tool > /dev/null || e2e_fail "the tool $tool is not installed (make deps installs it)"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$E2E_BUILD/CMakeCache.txt")
app_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$E2E_BUILD/rotorduel.metainfo.xml")   # the component id, as the build named its metadata
[ -n "$app_id" ] || e2e_fail "no component id in $E2E_BUILD/rotorduel.metainfo.xml"

cpack --config "$E2E_BUILD/CPackConfig.cmake" -B "$E2E_WORK/cpack" > "$E2E_WORK/cpack.log" 2>&1 \
  || e2e_fail "cpack failed: $(tail -n 5 "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/cpack/rotorduel_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || e2e_fail "no rotorduel_${version}_*.deb from cpack: $(ls "$E2E_WORK/cpack")"
e2e_log "built $(basename "$deb")"

control=$(dpkg-deb -f "$deb")
for field in "Package: rotorduel" "Version: ${version//./\\.}" "Section: games" "Depends: .*liballegro4\.4 "; do
  grep -qE -- "^$field" <<< "$control" || e2e_fail "the control file has no '$field': $control"
done
# libnice is loaded at run time, so no library lookup finds it: the package names it.
grep -qE "^Depends: (.*, )?libnice10 \(>= [0-9.]+\)(,|$)" <<< "$control" \
  || e2e_fail "the package does not depend on libnice10: $control"

# Lintian, every tag shown: no error and no warning (informational and
# experimental tags are kept in the log).
lintian --tag-display-limit 0 -I -E "$deb" > "$E2E_WORK/lintian.log" 2>&1
grep -E '^[EW]: ' "$E2E_WORK/lintian.log" && e2e_fail "lintian reports errors or warnings (above)"
e2e_log "lintian: $(grep -c -E '^[A-Z]: ' "$E2E_WORK/lintian.log") informational or experimental tags, no error or warning"

root=$E2E_WORK/root
dpkg -x "$deb" "$root" || e2e_fail "dpkg -x failed"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" \
  || e2e_fail "the desktop entry does not validate"
grep -qx "Exec=/usr/games/rotorduel" "$root/usr/share/applications/$app_id.desktop" \
  || e2e_fail "the desktop entry does not start /usr/games/rotorduel"
for args in --host --online; do
  grep -qx "Exec=/usr/games/rotorduel $args" "$root/usr/share/applications/$app_id.desktop" \
    || e2e_fail "the desktop entry has no action starting /usr/games/rotorduel $args"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" > "$E2E_WORK/appstream.log" 2>&1 \
  || e2e_fail "the AppStream metadata does not validate: $(cat "$E2E_WORK/appstream.log")"
appstreamcli validate-tree --no-net "$root" > "$E2E_WORK/appstream-tree.log" 2>&1 \
  || e2e_fail "the unpacked tree's metadata, desktop entry and icons do not validate together: $(cat "$E2E_WORK/appstream-tree.log")"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  || e2e_fail "the AppStream metadata has no release $version"

# The same files as `make install` puts under its prefix.
cmake --install "$E2E_BUILD" --prefix "$E2E_WORK/installed" > "$E2E_WORK/install.log" \
  || e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_WORK/install.log")"
(cd "$root/usr" && find . -type f | sort) > "$E2E_WORK/package.files"
(cd "$E2E_WORK/installed" && find . -type f | sort) > "$E2E_WORK/install.files"
diff "$E2E_WORK/package.files" "$E2E_WORK/install.files" \
  || e2e_fail "the package and make install hold different files (above: < package, > install)"
e2e_log "the package and make install both hold $(wc -l < "$E2E_WORK/package.files") files"

# The unpacked launcher, from another folder, with no display.
game_dir=$root/usr/lib/games/rotorduel
help=$(cd "$E2E_WORK/run" && env -u DISPLAY "$root/usr/games/rotorduel" --help) \
  || e2e_fail "the unpacked launcher's --help failed"
grep -qF "  $game_dir/Menu Graphics.dat" <<< "$help" \
  || e2e_fail "the unpacked game does not look for its data in $game_dir: $help"

e2e_play_and_quit "$root/usr/games/rotorduel" "the unpacked package" \
  e2e_expect_window_icon "$root/usr/share/icons/hicolor/64x64/apps/rotorduel.png"
echo "the package is clean, holds what make install installs, and its game runs"
