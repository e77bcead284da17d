#!/usr/bin/env bash
# Installs the Debian packages that building zombrel needs, and those the tests need too, when
# they are missing. scripts/demo.sh and scripts/test.sh run it first; it can be run on its own.
#
#   scripts/setup.sh          what the build needs (the program, its tools and the tests' build)
#   scripts/setup.sh package  that and what making the Debian package needs (scripts/package.sh)
#   scripts/setup.sh test     the build's and what the test script runs: clang, clang-format,
#                             tmux, lintian, ...
#
# As root it installs with apt-get; as another user with sudo when there is one. Without either,
# it prints the apt-get line to run and exits with 1.
set -euo pipefail

# The one list of packages: what the build needs, then what only the test script needs.
build_packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libtelnet-dev libvterm-dev libasound2-dev
  libboost-dev libssl-dev
)
package_packages=(dpkg-dev)
test_packages=(clang clang-format libbenchmark-dev tmux sox dpkg-dev man-db lintian fakeroot
  chromium chromium-driver python3-selenium openssl)

case ${1:-build} in
  build) packages=("${build_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [build|package|test]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "setup: no dpkg-query or apt-get here, so nothing is installed; the build needs:" >&2
  echo "  ${packages[*]}" >&2
  echo "  (Debian names: install their counterparts with this system's package manager)" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y ${missing[*]}"
sudo_word=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: there is no sudo here; as root, run:" >&2
    echo "  apt-get update && $install_line" >&2
    exit 1
  fi
  sudo_word="sudo "
  echo "setup: installing with sudo (it may ask for your password): ${missing[*]}"
else
  echo "setup: installing: ${missing[*]}"
fi

as_root() {
  if [ -n "$sudo_word" ]; then sudo "$@"; else "$@"; fi
}

if ! as_root apt-get update -qq ||
  ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
then
  echo "setup: the installation failed; run it yourself to see why:" >&2
  echo "  ${sudo_word}apt-get update && ${sudo_word}$install_line" >&2
  exit 1
fi
echo "setup: installed ${missing[*]}"
