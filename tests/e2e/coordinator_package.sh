#!/usr/bin/env bash
# The coordinator's Debian package: CPack builds it from this build with its
# own configuration (as `make package` does, into a scratch folder); lintian
# finds no error and no warning; it holds exactly the files `make
# install-coordinator` installs and none of the game's, whose `make install`
# holds none of its; unpacked, the coordinator answers --help and --version,
# and its systemd unit runs it as a dynamic user with the usual hardening.
# Usage: bash coordinator_package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup coordinator_package "$1"
for tool in cpack dpkg-deb lintian; do
  command -v $tool > /dev/null || e2e_fail "the tool $tool is not installed (make deps installs it)"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$E2E_BUILD/CMakeCache.txt")

cpack --config "$E2E_BUILD/CPackCoordinatorConfig.cmake" -B "$E2E_WORK/cpack" > "$E2E_WORK/cpack.log" 2>&1 \
  || e2e_fail "cpack failed: $(tail -n 5 "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/cpack/rotorduel-coordinator_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || e2e_fail "no rotorduel-coordinator_${version}_*.deb from cpack: $(ls "$E2E_WORK/cpack")"
control=$(dpkg-deb -f "$deb")
for field in "Package: rotorduel-coordinator" "Version: ${version//./\\.}" "Section: net" "Depends: .*libsodium" "Depends: .*libnettle"; do
  grep -qE -- "^$field" <<< "$control" || e2e_fail "the control file has no '$field': $control"
done
grep -qi allegro <<< "$control" && e2e_fail "the coordinator depends on Allegro: $control"

lintian --tag-display-limit 0 -I -E "$deb" > "$E2E_WORK/lintian.log" 2>&1
grep -E '^[EW]: ' "$E2E_WORK/lintian.log" && e2e_fail "lintian reports errors or warnings (above)"
e2e_log "lintian: no error or warning"

root=$E2E_WORK/root
dpkg -x "$deb" "$root" || e2e_fail "dpkg -x failed"
cmake --install "$E2E_BUILD" --prefix "$E2E_WORK/installed" --component coordinator > "$E2E_WORK/install.log" \
  || e2e_fail "cmake --install --component coordinator failed: $(tail -n 5 "$E2E_WORK/install.log")"
(cd "$root/usr" && find . -type f | sort) > "$E2E_WORK/package.files"
(cd "$E2E_WORK/installed" && find . -type f | sort) > "$E2E_WORK/install.files"
diff "$E2E_WORK/package.files" "$E2E_WORK/install.files" \
  || e2e_fail "the package and make install-coordinator hold different files (above: < package, > install)"
grep -q games "$E2E_WORK/package.files" && e2e_fail "the coordinator's package holds the game's files"
cmake --install "$E2E_BUILD" --prefix "$E2E_WORK/game" > /dev/null || e2e_fail "cmake --install failed"
[ -z "$(find "$E2E_WORK/game" -name '*coordinator*')" ] || e2e_fail "make install installs the coordinator"

"$root/usr/sbin/rotorduel-coordinator" --version | grep -qx "rotorduel-coordinator $version" \
  || e2e_fail "the unpacked coordinator does not say its version"
"$root/usr/sbin/rotorduel-coordinator" --help | grep -q -- "--listen ADDRESS:PORT" \
  || e2e_fail "the unpacked coordinator's --help says no --listen"
unit=$root/usr/lib/systemd/system/rotorduel-coordinator.service
for line in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
            "RestrictAddressFamilies=AF_INET AF_INET6" "ExecStart=/usr/sbin/rotorduel-coordinator --config /etc/rotorduel-coordinator.conf"; do
  grep -qx "$line" "$unit" || e2e_fail "the unit has no '$line'"
done
echo "the coordinator's package is clean, holds what make install-coordinator installs, and runs"
