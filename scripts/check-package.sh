#!/usr/bin/env bash
# CI only: makes the Debian package from the build, installs it with apt as a
# user would, runs the installed zucomm, and takes the package away again.
# It refuses to run anywhere but as root with CI=true, and where zucomm is
# installed already (that one is somebody's, not this check's). It removes
# only the zucomm package it installed, never the packages apt brought along.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${CI:-}" != "true" || $(id -u) -ne 0 ]]; then
  echo "check-package.sh: runs only in CI (as root, CI=true); the package tests of ./test.sh check the package itself"
  exit 2
fi
if dpkg-query -W -f='${Status}' zucomm 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package.sh: zucomm is installed on this machine already; not replacing it"
  exit 2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config build/CPackConfig.cmake -B "$out" >/dev/null
debs=("$out"/zucomm_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "check-package.sh: no zucomm_*.deb made"; exit 1; }

trap 'apt-get remove -y zucomm >/dev/null || true; rm -rf "$out"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${debs[0]}"

# Where no SETDT.$$$ lies about: the PC's default line, as on a new machine.
cd "$out"
fail() { echo "check-package.sh: $*"; exit 1; }
version=$(/usr/bin/zucomm --version) || fail "zucomm --version failed"
echo "$version"
[[ "$version" == "zucomm $(dpkg-query -W -f='${Version}' zucomm)" ]] || fail "wrong version"
reading=$(/usr/bin/zucomm read --port sim --address 1 --register 0x4700) || fail "read failed"
echo "$reading"
[[ "$reading" =~ ^0x4700\ =\ -?[0-9]+\ \(0x[0-9A-F]{4},\ signed\ -?[0-9]+\)$ ]] ||
  fail "read printed no register line"
# installed by apt, --version, read on the simulated line
echo "package: 3 passed, 0 failed"
