#!/bin/sh
# check-format.sh: every C++ source and header git tracks is formatted as
# .clang-format says (clang-format --dry-run -Werror); lists the ones that are
# not and exits 1. `tools/check-format.sh --fix` formats them in place.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || {
  echo "check-format.sh: clang-format is missing (apt-get install clang-format)" >&2
  exit 1
}
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086 # one word per file
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
clang-format --dry-run -Werror $files
