#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test on
# SQLite and on a private PostgreSQL server started here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${QOV_BUILD_DIR:-build}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja
cmake --build "$BUILD" -j "$JOBS"
eval "$(bash scripts/pg-test-server.sh start)"
trap 'bash scripts/pg-test-server.sh stop' EXIT
export QOV_TEST_PG_REQUIRED=1
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure "$@"
