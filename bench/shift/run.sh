#!/usr/bin/env bash
# Shift benchmark: loads the generated restaurant at scale into SQLite (and
# into PostgreSQL when QOV_TEST_PG_HOST is set, as scripts/pg-test-server.sh
# start prints it) and works bills through the touch program's screens
# (offscreen, the program in the benchmark's process on a program folder of
# its own): every transition from the tap to the next screen painted (median,
# 95th percentile) and the program's resident memory after the first 50
# bills against after the last, and the heap in use likewise.
#   bash bench/shift/run.sh [bills]
# Needs a build configured with -DQOV_BUILD_BENCH=ON (QOV_BUILD_DIR, default build).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${QOV_BUILD_DIR:-build}
BILLS=${1:-1000}
cmake --build "$BUILD" --target qovSite qovScaleData bench_shift >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DEMO="$BUILD/bin/Data/demo.sql"

status=0
mkdir -p "$WORK/sqlite/Data"
"$BUILD/tools/qovScaleData" sqlite "$WORK/sqlite/Data/QOV_DB.db" --demo "$DEMO" --pictures-dir "$WORK/sqlite" >/dev/null
"$BUILD/bench/bench_shift" --engine sqlite --database "$WORK/sqlite/Data/QOV_DB.db" --program-dir "$WORK/sqlite" \
  --bills "$BILLS" --target-ms 50 --label "touch program, SQLite" || status=$?

if [ -n "${QOV_TEST_PG_HOST:-}" ]; then
  mkdir -p "$WORK/pg"
  "$BUILD/tools/qovScaleData" postgres qov_scale --replace --host "$QOV_TEST_PG_HOST" \
    --port "${QOV_TEST_PG_PORT:-5432}" --user "${QOV_TEST_PG_USER:-$USER}" --demo "$DEMO" \
    --pictures-dir "$WORK/pg" >/dev/null
  "$BUILD/bench/bench_shift" --engine postgres --database qov_scale --program-dir "$WORK/pg" \
    --bills "$BILLS" --target-ms 100 --label "touch program, PostgreSQL" || status=$?
fi
exit "$status"
