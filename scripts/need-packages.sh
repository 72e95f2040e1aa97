#!/usr/bin/env bash
# Installs, on a Debian or Ubuntu machine, what the build lacks. The caller
# names what it needs: "build" (compiler, CMake, ncursesw) or "test" (build
# plus GoogleTest, GoogleMock, tmux, the telnet client, groff for the man
# pages and dpkg-dev for the Debian package). Nothing is installed when all is
# there; without root or sudo it only says what is missing.
set -euo pipefail
what=${1:-build}
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || command -v ninja >/dev/null || need+=(make)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/ncursesw/ncurses.h ] || [ -f /usr/include/ncurses.h ] || need+=(libncurses-dev)
if [ "$what" = test ]; then
  command -v tmux >/dev/null || need+=(tmux)
  command -v telnet >/dev/null || need+=(telnet)
  command -v groff >/dev/null || need+=(groff-base)
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
fi
[ ${#need[@]} -gt 0 ] || exit 0
sudo=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null; then sudo=(sudo); else
    echo "missing packages: ${need[*]} (install them as root)" >&2
    exit 1
  fi
fi
echo "installing: ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
