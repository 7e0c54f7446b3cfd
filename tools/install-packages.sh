#!/bin/sh
# install-packages.sh: installs the Debian packages the build and its tests
# need and a fresh machine may lack: libansilove-dev for gleanview's PNG pages,
# libtomlplusplus-dev for gleantop's configuration file (glean.toml),
# libpng-dev to read them back in tests, chromium for the browser tests of its
# HTML pages, tmux for the end-to-end tests, libxml2-utils (xmllint) to parse
# gleantop's web site and feed in tests. Does nothing when every package
# is present, so `make` runs it before every configure and test.
set -eu

wanted="libansilove-dev libtomlplusplus-dev libpng-dev chromium tmux libxml2-utils"

missing=""
for package in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-packages.sh: missing packages:$missing (no apt-get here: install them by hand)" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    run="sudo"
  else
    echo "install-packages.sh: missing packages:$missing (run as root to install them)" >&2
    exit 1
  fi
else
  run=""
fi

echo "install-packages.sh: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -q
# shellcheck disable=SC2086 # one word per package
$run apt-get install -y -q --no-install-recommends $missing
