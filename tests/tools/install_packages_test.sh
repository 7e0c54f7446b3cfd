#!/bin/sh
# The decisions of tools/install-packages.sh, with dpkg-query, id and apt-get
# replaced by fakes on PATH: which packages count as missing for `build` and
# for `test`, apt-get run (for exactly those) only as root, the apt-get line
# and status 1 for anyone else, and nothing run where there is no apt-get.
#
#   install_packages_test.sh path/to/install-packages.sh
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/glean-packages-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }

mkdir "$work/fake" "$work/fake-no-apt"
# dpkg-query -W -f=... PACKAGE: installed when PACKAGE is in $FAKE_INSTALLED.
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
case " $FAKE_INSTALLED " in
  *" $last "*) printf 'install ok installed' ;;
  *) echo "dpkg-query: no packages found matching $last" >&2; exit 1 ;;
esac
FAKE
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/fake/id"
printf '#!/bin/sh\necho "$*" >>"$FAKE_APT_LOG"\n' >"$work/fake/apt-get"
chmod +x "$work/fake/"*
cp "$work/fake/dpkg-query" "$work/fake/id" "$work/fake-no-apt/"

build="cmake ninja-build g++ pkg-config libncurses-dev libsqlite3-dev libansilove-dev libtomlplusplus-dev libsystemd-dev"
package="dpkg-dev"
tests="libgtest-dev libpng-dev chromium tmux libxml2-utils curl jq libbenchmark-dev clang-format systemd"

# run NAME PATH UID "INSTALLED" ARGS...: sets status, out (stdout and stderr) and apt (the calls).
run() {
  case_name=$1 path=$2 uid=$3 installed=$4
  shift 4
  : >"$work/apt.log"
  out=$(PATH=$path FAKE_UID=$uid FAKE_INSTALLED=$installed FAKE_APT_LOG=$work/apt.log \
    /bin/sh "$script" "$@" 2>&1)
  status=$?
  apt=$(cat "$work/apt.log")
}
expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1 ($out)"; }
expect_apt() { [ "$apt" = "$1" ] || fail "apt-get calls: '$apt', expected '$1'"; }
expect_said() {
  case "$out" in *"$1"*) ;; *) fail "said '$out', expected '$1'" ;; esac
}

run "everything there" "$work/fake" 1000 "$build $package $tests" test
expect_status 0
expect_apt ""
[ -z "$out" ] || fail "said '$out'"

run "build needs no test-only package" "$work/fake" 1000 "$build" build
expect_status 0
expect_apt ""

run "a user gets the line to run" "$work/fake" 1000 "$build $package libgtest-dev libpng-dev libxml2-utils curl jq libbenchmark-dev clang-format systemd" test
expect_status 1
expect_apt ""
expect_said "as root, run:  apt-get install -y --no-install-recommends chromium tmux"

run "root installs exactly what is missing" "$work/fake" 0 "$build $package libgtest-dev libpng-dev libxml2-utils curl jq libbenchmark-dev clang-format systemd" test
expect_status 0
expect_apt "update -q
install -y -q --no-install-recommends chromium tmux"

run "root, a build package missing" "$work/fake" 0 "cmake ninja-build g++ pkg-config libncurses-dev libsqlite3-dev libtomlplusplus-dev libsystemd-dev" build
expect_status 0
expect_apt "update -q
install -y -q --no-install-recommends libansilove-dev"

run "no apt-get" "$work/fake-no-apt" 0 "$build" test
expect_status 1
expect_apt ""
expect_said "missing Debian packages: $package $tests"

run "make package needs dpkg-shlibdeps, not the tests' tools" "$work/fake" 0 "$build" package
expect_status 0
expect_apt "update -q
install -y -q --no-install-recommends dpkg-dev"

run "no mode" "$work/fake" 0 "" 
expect_status 2
expect_apt ""

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install-packages.sh decisions: all as expected"
