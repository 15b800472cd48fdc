#!/usr/bin/env bash
# Builds veltor and starts it in build/work, a folder holding its start-up files.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTOR_TESTS=OFF -DVELTOR_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/work
exec ../veltor
