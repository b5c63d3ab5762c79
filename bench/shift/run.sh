#!/usr/bin/env bash
# Shift benchmark: loads the generated restaurant at scale into SQLite (and
# into PostgreSQL when QOV_TEST_PG_HOST is set, as scripts/pg-test-server.sh
# start prints it), lays out a program folder for each, and works bills
# through the touch program's screens (offscreen): every transition from the
# tap to the next screen painted (median, 95th percentile) and the program's
# resident memory after the first 50 bills against after the last.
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

source bench/scale/program-folder.sh

# A terminal set for quick ordering: a dish tap orders its first unit.
quick_ordering() { printf '[TouchApp]\r\nHideMenuUnits=1\r\n' >>"$1/MAIN.INI"; }

status=0
scale_folder sqlite "$WORK/sqlite" >/dev/null
quick_ordering "$WORK/sqlite"
"$BUILD/bench/bench_shift" --program-dir "$WORK/sqlite" --bills "$BILLS" --target-ms 50 \
  --label "touch program, SQLite" || status=$?

if [ -n "${QOV_TEST_PG_HOST:-}" ]; then
  scale_folder postgres "$WORK/pg" >/dev/null
  quick_ordering "$WORK/pg"
  "$BUILD/bench/bench_shift" --program-dir "$WORK/pg" --bills "$BILLS" --target-ms 100 \
    --label "touch program, PostgreSQL" || status=$?
fi
exit "$status"
