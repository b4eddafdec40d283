#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors, and runs all tests,
# the seller's road through velmora-cli and the Debian package installed and removed.
# Then a second build with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan: the core, its non-GUI suites and the fuzz targets) runs those
# suites and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DVELMORA_WERROR=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash scripts/e2e.sh
bash scripts/package.sh

bash scripts/test-sanitizers.sh
