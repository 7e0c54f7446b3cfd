#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/, only the targets and
# the libraries they drive) and runs each one for SECONDS seconds (default
# 60) on its seed corpus. Fails on any crash, sanitizer report, leak, timeout
# or out-of-memory. New inputs the fuzzer finds go to a scratch corpus, never
# into the repository; a crashing input is left as build-fuzz/artifacts/NAME/
# crash-* (keep it as tests/fuzz/corpus/NAME/regress-* with a note in the
# commit, and it runs in every build from then on).
#
#   tests/fuzz/run-all.sh [SECONDS] [TARGET...]
#   BUILD=dir JOBS=n tests/fuzz/run-all.sh 600 processor_log_fuzz
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
shift || true
build=${BUILD:-build-fuzz}
jobs=${JOBS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target the build knows: the list in targets.cmake.
  read -r -a targets < <(sed -n 's/^set(GLEAN_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/targets.cmake)
fi
# The longest input each target is given.
declare -A max_len=([processor_log_fuzz]=16384 [node_record_fuzz]=1024 [help_viewer_fuzz]=16384 [help_file_fuzz]=16384 [top_import_fuzz]=16384 [display_file_fuzz]=16384)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGLEAN_FUZZ=ON -DGLEAN_BENCH=OFF \
  ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" --target "${targets[@]}"
# The targets change into a scratch directory of their own: absolute paths.
build=$(cd "$build" && pwd)
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for name in "${targets[@]}"; do
  seeds=$root/tests/fuzz/corpus/$name
  work=$build/fuzz-corpus/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$work" "$artifacts"
  echo "== $name: ${seconds}s, seeds $seeds"
  dict=()
  [ -f "$root/tests/fuzz/$name.dict" ] && dict=(-dict="$root/tests/fuzz/$name.dict")
  bin=$build/tests/fuzz/$name
  if ! "$bin" "$work" "$seeds" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$name]:-8192}" \
      "${dict[@]}" "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" 2>"$build/fuzz-$name.log"; then
    failed+=("$name")
    tail -n 60 "$build/fuzz-$name.log"
    echo "== $name FAILED: see $build/fuzz-$name.log and $artifacts/"
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|cov: ' "$build/fuzz-$name.log" | tail -n 3
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing clean: ${targets[*]}"
