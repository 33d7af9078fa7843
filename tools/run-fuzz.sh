#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
seconds=${ZONE_FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZONE_FUZZ=ON -DZONE_TESTS=OFF -DZONE_BENCH=OFF >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build/fuzz -j "$(nproc)" --target $targets
for t in $targets; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  echo "fuzzing $t for ${seconds}s"
  (cd build/fuzz && ./fuzz/$t -max_total_time="$seconds" -print_final_stats=0 "corpus/$t" ${seeds:+"$OLDPWD/$seeds"} 2>&1 | tail -n 3)
done
