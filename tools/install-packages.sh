#!/bin/sh
# install-packages.sh build|package|test: the Debian packages that a build
# (with `package`, `make package` as well; with `test`, the tests as well)
# needs and this machine lacks.
#
#   build  what the programs are built and run with: the compiler and CMake,
#          ncursesw, SQLite, libansilove (gleanview's PNG pages), toml++
#          (gleantop's glean.toml), libsystemd (gleantop watch's sd_notify)
#   package  the above, and dpkg-dev (dpkg-shlibdeps: the Debian package's
#          dependencies taken from the libraries the programs link)
#   test   the above, and what only the tests use: GoogleTest, libpng (to
#          read PNG pages back), chromium (the HTML pages in a browser), tmux
#          (the programs in a real terminal), libxml2-utils (xmllint, to parse
#          gleantop's web site and feed), curl and jq (the example webhook
#          script for new uploads), Google Benchmark, clang-format (the
#          format check of CI), systemd (systemd-analyze verify of the units)
#
# Nothing missing: does nothing (so `make` can run it before every build).
# Run as root with apt-get: installs exactly the missing packages. Anyone
# else gets the apt-get line to run and exit status 1; nothing is installed.
set -eu

build_packages="cmake ninja-build g++ pkg-config libncurses-dev libsqlite3-dev libansilove-dev libtomlplusplus-dev libsystemd-dev"
package_packages="dpkg-dev"
test_packages="libgtest-dev libpng-dev chromium tmux libxml2-utils curl jq libbenchmark-dev clang-format systemd"

case "${1:-}" in
  build) wanted=$build_packages ;;
  package) wanted="$build_packages $package_packages" ;;
  test) wanted="$build_packages $package_packages $test_packages" ;;
  *)
    echo "usage: install-packages.sh build|package|test" >&2
    exit 2
    ;;
esac

missing=""
for package in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
missing=${missing# }

line="apt-get install -y --no-install-recommends $missing"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-packages.sh: missing Debian packages: $missing (no apt-get here: install them by hand)" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-packages.sh: missing Debian packages: $missing" >&2
  echo "install-packages.sh: as root, run:  $line" >&2
  exit 1
fi

echo "install-packages.sh: installing $missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086 # one word per package
apt-get install -y -q --no-install-recommends $missing
