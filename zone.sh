#!/usr/bin/env bash
# The one entry point: `./zone.sh test` builds with sanitizers and runs every test
# (then the thread sanitizer over the network, server and end-to-end tests),
# `./zone.sh run` builds a release and starts the zone server on a sample world.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(cmake ninja-build g++ clang libclang-rt-14-dev lld pkg-config ccache libgtest-dev libgmock-dev
          libbenchmark-dev liblua5.2-dev python3)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zoneserver-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true

configure_build() { # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The sanitized tree for the tests: gcc with ASan and UBSan, warnings as errors
# as in the fuzz and thread sanitizer trees (ZONE_WERROR=OFF to see them all and
# go on; ZONE_WERROR=ON sets it for the release tree as well). ZONE_ONE_TREE=1
# builds it with clang instead, with the fuzzer's coverage hooks, so the fuzz
# targets link from the same objects and no separate fuzz tree is built (see
# docs/ci.md for what that form still needs).
build_test_tree() {
  if [ "${ZONE_ONE_TREE:-0}" = 1 ]; then
    configure_build build/test -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DZONE_SANITIZE=ON -DZONE_FUZZ=ON -DZONE_WERROR="${ZONE_WERROR:-OFF}"
  else
    configure_build build/test -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DZONE_SANITIZE=ON -DZONE_WERROR="${ZONE_WERROR:-ON}"
  fi
}

# The release build with gcc (ZONE_WERROR=ON for warnings as errors): gcc at
# -O2 warns of string truncations the -O1 test tree does not see.
build_release_tree() {
  configure_build build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
    -DZONE_TESTS=OFF -DZONE_BENCH=OFF -DZONE_WERROR="${ZONE_WERROR:-OFF}"
}

cmd_test() {
  install_missing
  local t0=$SECONDS
  # One clang tree has no gcc in it: gcc's -O2 warnings come from the release tree.
  if [ "${ZONE_ONE_TREE:-0}" = 1 ]; then ZONE_WERROR=ON build_release_tree; fi
  local t1=$SECONDS
  build_test_tree
  local t2=$SECONDS
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  local rc=0
  # Twice the cores: an end-to-end test is one job and mostly waits, a unit
  # suite is two (see cmake/ZoneLibrary.cmake).
  ctest --test-dir build/test -j "$((jobs * 2))" --output-on-failure --timeout 600 || rc=1
  local t3=$SECONDS
  slowest_tests build/test
  [ "$rc" -eq 0 ] || { echo "tests: FAILED" >&2; exit 1; }
  if [ -x tools/run-fuzz.sh ]; then ZONE_FUZZ_PREBUILT=1 tools/run-fuzz.sh; fi
  local t4=$SECONDS
  tsan_stage
  local t5=$SECONDS
  echo "build: $((t2 - t0)) s (release $((t1 - t0)) s, sanitized $((t2 - t1)) s)," \
    "tests: $((t3 - t2)) s, fuzz: $((t4 - t3)) s, thread sanitizer: $((t5 - t4)) s"
}

# The twenty slowest tests of the last ctest run, from ctest's own timing.
slowest_tests() {
  local cost=$1/Testing/Temporary/CTestCostData.txt
  [ -f "$cost" ] || return 0
  echo "slowest tests (seconds):"
  # The second awk reads the whole list: a head closing the pipe early would fail
  # the script under pipefail.
  awk '$1 == "---" { exit } NF >= 3 { printf "%8.1f  %s\n", $3, $1 }' "$cost" | sort -rn |
    awk 'NR <= 20'
}

# The end-to-end suites of a test program, the longest first by the test
# tree's last ctest times (list order without them).
e2e_suites_longest_first() {
  local cost=$root/build/test/Testing/Temporary/CTestCostData.txt
  [ -f "$cost" ] || cost=/dev/null
  "$1" --gtest_list_tests | awk -v cost="$cost" '
    BEGIN { while ((getline line < cost) > 0) { n = split(line, f, " "); if (f[1] == "---") break
              if (n >= 3) { split(f[1], p, "."); t[p[1]] += f[3] } } }
    /^[^ ]+\.( |$)/ { sub(/\.$/, "", $1); printf "%.3f %d %s\n", t[$1], NR, $1 }' | sort -k1,1rn -k2,2n | awk '{ print $3 }'
}

# The thread sanitizer over the threaded code: the completion layer, the
# sessions and the real server with its peers. Only the three test programs
# (and the server and generator they start) are built. The end-to-end program
# runs one suite per process, the longest first, so that no core waits at the
# end behind one long shard; the other two run in gtest shards. Runs go side by
# side, each logging to its own file.
tsan_stage() {
  local dir=build/tsan
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DZONE_TSAN=ON -DZONE_BENCH=OFF -DZONE_WERROR="${ZONE_WERROR:-ON}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target platform_tests server_tests e2e_tests
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  local logs=$root/$dir/shards shards=$jobs runs=() r
  rm -rf "$logs" && mkdir -p "$logs"
  # e2e first: its runs are the longest. "plain": the network layer's other
  # receive form, as a system without io_uring runs it. Twice the runs at a
  # time left sanitized servers too slow for the tests' waits.
  local suite i
  while read -r suite; do runs+=("e2e::$suite"); done < <(e2e_suites_longest_first "$root/$dir/tests/e2e_tests")
  for r in platform: server: platform:plain server:plain; do
    for ((i = 0; i < shards; i++)); do runs+=("$r:$i"); done
  done
  local failed=0
  printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -I{} bash -c '
    IFS=: read -r t receive i <<< "{}"
    log=$0/${t}${receive:+.$receive}.${i//\//_}.log
    if [ "$t" = e2e ]; then set -- "$@" --gtest_filter="$i.*"; what="suite $i"
    else export GTEST_TOTAL_SHARDS=$3 GTEST_SHARD_INDEX=$i; what="shard $i"; fi
    cd "$1/tests" && ZONE_NET_RECEIVE=$receive ZONE_BUILD_DIR="$1" ZONE_SOURCE_DIR="$2" \
      "./${t}_tests" --gtest_brief=1 "${@:4}" > "$log" 2>&1 ||
      { echo "thread sanitizer: ${t}_tests ${receive:+($receive receives) }$what FAILED"; cat "$log"; exit 1; }
  ' "$logs" "$root/$dir" "$root" "$shards" || failed=1
  if [ "$failed" -ne 0 ]; then
    echo "thread sanitizer: FAILED" >&2
    return 1
  fi
  echo "thread sanitizer: ${#runs[@]} runs passed"
}

cmd_run() {
  install_missing
  # -g: a crash report names the file and line of each frame.
  build_release_tree
  local world=${ZONE_WORLD:-$root/sample-world}
  if [ -x build/release/tools/worldgen/zone_worldgen ]; then
    [ -d "$world" ] || build/release/tools/worldgen/zone_worldgen --out "$world" --port-base "${ZONE_PORT_BASE:-17000}"
    # A world made before the local world existed gets its characters.
    [ -f "$world/LocalWorld/Characters.txt" ] || build/release/tools/worldgen/zone_worldgen --out "$world" --characters-only
    # A world made before the classes and common parameters were read whole gets them.
    grep -q StatTable "$world/9Data/Orvel/World/ChrCommon.txt" 2>/dev/null ||
      build/release/tools/worldgen/zone_worldgen --out "$world" --player-texts-only
    # The server works from its own folder; "installed" means its unit file exists.
    cp build/release/zoneserver "$world/ZoneServer/zoneserver"
    export ZONE_UNIT_DIR=${ZONE_UNIT_DIR:-$world/systemd}
    mkdir -p "$ZONE_UNIT_DIR"
    # The world manager, game database and game log: the local world runs
    # beside the zone and stops with it.
    # ZONE_LOCALWORLD_ARGS: more of its options (a party: --party Aldric,Brina).
    # shellcheck disable=SC2086
    build/release/tools/peers/zone_localworld "$world" ${ZONE_LOCALWORLD_ARGS:-} &
    local peers=$!
    trap 'kill "$peers" 2>/dev/null; wait "$peers" 2>/dev/null' EXIT
    sleep 0.5
    kill -0 "$peers" 2>/dev/null || { echo "the local world did not start" >&2; exit 1; }
    cd "$world/ZoneServer"
    # The first start without an installed unit installs it and ends with -2.
    ls "$ZONE_UNIT_DIR"/*.service >/dev/null 2>&1 || { ./zoneserver UPLOAD || [ $? -eq 254 ]; }
    local rc=0
    ./zoneserver || rc=$?
    exit "$rc"
  fi
  echo "built build/release/zoneserver; the sample-world generator is not built yet, so nothing is started"
}

case "${1:-}" in
  test) cmd_test ;;
  build-test) build_test_tree ;;
  run) cmd_run ;;
  *) echo "usage: ./zone.sh test | run" >&2; exit 2 ;;
esac
