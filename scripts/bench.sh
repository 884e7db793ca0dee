#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench/) and runs them: picture and text search
# on a synthetic 1280 × 800 frame, each next to OpenCV matchTemplate doing the same search,
# then a table of medians (CPU time) and the OpenCV/Orlo ratio.
#   bash scripts/bench.sh                    all cases
#   bash scripts/bench.sh --benchmark_filter=Orlo_     extra arguments go to the benchmark
#   bash scripts/bench.sh --lanes=8          the picture searches at a forced kernel width
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${ORLO_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target orlo_vision_bench orlo_detection_bench

# One thread (the reference is pinned to one too); bounded time: a few repetitions each.
"$build_dir/bin/orlo_vision_bench" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
# Object detection with the shipped model, beside OpenCV's forward() of the same network.
exec "$build_dir/bin/orlo_detection_bench" --benchmark_min_time=1 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
