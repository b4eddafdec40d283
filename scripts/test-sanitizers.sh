#!/usr/bin/env bash
# Builds the core, its non-GUI suites and the fuzz targets with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan, and runs the
# suites and a short run of each fuzz target. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_WERROR=ON \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_CORE_ONLY=ON -DVELMORA_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
