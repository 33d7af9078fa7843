#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly (the test
# command's short run). A longer run of one or all targets:
#   ZONE_FUZZ_SECONDS=600 tools/run-fuzz.sh [fuzz_player_on_map ...]
# Each target keeps its corpus in build/fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
seconds=${ZONE_FUZZ_SECONDS:-20}
# Above the 8,192-byte receive buffer, so frames that wrap and compact it are made.
max_len=${ZONE_FUZZ_MAX_LEN:-12288}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZONE_FUZZ=ON -DZONE_TESTS=OFF -DZONE_BENCH=OFF >/dev/null
targets=${*:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}
cmake --build build/fuzz -j "$(nproc)" --target $targets command_dictionaries
mkdir -p build/fuzz/dict
(cd build/fuzz && ./fuzz/command_dictionaries dict)
for t in $targets; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  case $t in
    fuzz_peer_*|fuzz_links) dict=dict/peer.dict ;;
    fuzz_client_session|fuzz_frame|fuzz_player_on_map|fuzz_intake) dict=dict/client.dict ;;
    *) dict= ;;
  esac
  echo "fuzzing $t for ${seconds}s"
  (cd build/fuzz && ./fuzz/$t -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=0 \
    ${dict:+-dict=$dict} "corpus/$t" ${seeds:+"$OLDPWD/$seeds"} 2>&1 | tail -n 3)
done
