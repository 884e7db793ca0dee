#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for a bounded time.
#   bash scripts/fuzz.sh                 60 s per target
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh
# Targets: fuzz_bmp (BMP/PNG decoding, template precomputation, search) and fuzz_dictionary
# (zk.txt parser, line round trip, text search). Seeds are in fuzz/corpus/; new inputs go to
# build-fuzz/corpus/, crashes to build-fuzz/artifacts/. Exits non-zero when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
seconds=${FUZZ_SECONDS:-60}
build_dir=${ORLO_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORLO_FUZZ=ON -DORLO_BUILD_TESTS=OFF -DORLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_bmp fuzz_dictionary

mkdir -p "$build_dir/artifacts"
status=0
for target in bmp dictionary; do
  corpus="$build_dir/corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -artifact_prefix="$build_dir/artifacts/$target-" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/$target"; then
    echo "fuzz_$target FAILED (see $build_dir/artifacts/)"
    status=1
  fi
done
exit $status
