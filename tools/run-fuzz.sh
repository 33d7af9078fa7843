#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz, or the sanitized tree
# build/test with ZONE_ONE_TREE=1) and runs them side by side within one total
# budget of fuzzing time, the same on every machine: the test command's short
# run. A longer run of one or all targets, each for the given time:
#   ZONE_FUZZ_SECONDS=600 tools/run-fuzz.sh [fuzz_player_on_map ...]
# Each target keeps its corpus in <tree>/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
build=build/fuzz
[ "${ZONE_ONE_TREE:-0}" = 1 ] && build=build/test
# Core-seconds of fuzzing for the whole stage when ZONE_FUZZ_SECONDS is not
# given, shared evenly by the targets: each target gets the same run on 2 cores
# (about 120 s of wall time) as on 8 (about 30 s).
budget=${ZONE_FUZZ_BUDGET:-240}
# Above the 8,192-byte receive buffer, so frames that wrap and compact it are made.
max_len=${ZONE_FUZZ_MAX_LEN:-12288}
targets=(${*:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')})
jobs=$(nproc)
if [ "$build" = build/test ]; then
  [ -n "${ZONE_FUZZ_PREBUILT:-}" ] || ./zone.sh build-test >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DZONE_FUZZ=ON -DZONE_TESTS=OFF -DZONE_BENCH=OFF -DZONE_WERROR="${ZONE_WERROR:-ON}" >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" command_dictionaries
mkdir -p "$build/dict" "$build/fuzz-logs"
(cd "$build" && ./fuzz/command_dictionaries dict)
side=$(( ${#targets[@]} < jobs ? ${#targets[@]} : jobs ))
seconds=${ZONE_FUZZ_SECONDS:-$(( budget / ${#targets[@]} ))}
[ "$seconds" -ge 1 ] || seconds=1
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $side side by side"

fuzz_one() {
  local t=$1 dict seeds=fuzz/corpus/$1 log=$build/fuzz-logs/$1.log
  mkdir -p "$build/corpus/$t"
  [ -d "$seeds" ] || seeds=
  case $t in
    fuzz_peer_*|fuzz_links) dict=dict/peer.dict ;;
    fuzz_client_session|fuzz_frame|fuzz_player_on_map|fuzz_intake) dict=dict/client.dict ;;
    *) dict= ;;
  esac
  if (cd "$build" && ./fuzz/$t -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=0 \
      ${dict:+-dict=$dict} "corpus/$t" ${seeds:+"$OLDPWD/$seeds"}) >"$log" 2>&1; then
    echo "$t: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    echo "$t: FAILED"; tail -n 60 "$log"; return 1
  fi
}

failed=0 running=0
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$side" ]; then wait -n || failed=1; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
[ "$failed" -eq 0 ] || { echo "fuzz: FAILED" >&2; exit 1; }
