#!/usr/bin/env bash
# Builds the PCX fuzzer with clang's libFuzzer and runs it on the seed files
# of tests/gui/pcx for a while.  Usage: run_pcx_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]
# Exit 77 (skipped) when clang++ or its fuzzer library is not installed.
set -euo pipefail
src=$1
work=$2
secs=${3:-30}
cxx=$(command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "clang++ not found: fuzzing skipped"
  exit 77
fi
mkdir -p "$work/corpus" "$work/crashes"
cp -f "$src"/tests/gui/pcx/*.pcx "$work/corpus/"
if ! "$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "$src/tests/fuzz/pcx_fuzz.cpp" "$src/tests/fuzz/fuzz_stubs.cpp" "$src/gui/bitmap.cpp" \
    -o "$work/pcx_fuzz" 2> "$work/build.log"; then
  if grep -q -- "-lclang_rt.fuzzer\|libclang_rt.fuzzer\|cannot find" "$work/build.log"; then
    echo "clang's fuzzer library is missing: fuzzing skipped"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi
cd "$work"
exec ./pcx_fuzz -max_total_time="$secs" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=5 \
  -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus
