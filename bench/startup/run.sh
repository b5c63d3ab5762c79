#!/usr/bin/env bash
# Start-up benchmark: loads the generated restaurant at scale into SQLite (and
# into PostgreSQL when QOV_TEST_PG_HOST is set, as scripts/pg-test-server.sh
# start prints it), lays out a program folder for each, and times the touch
# program from process start to its desktop painted against a bare Qt widget
# window, turn about.
#   bash bench/startup/run.sh [runs]
# Needs a build configured with -DQOV_BUILD_BENCH=ON (QOV_BUILD_DIR, default build).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${QOV_BUILD_DIR:-build}
RUNS=${1:-20}
cmake --build "$BUILD" --target qovTouchApp qovSite qovScaleData bench_startup >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source bench/scale/program-folder.sh

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

scale_folder sqlite "$WORK/sqlite"
"$BUILD/bench/bench_startup" --app "$BUILD/bin/qovTouchApp" --program-dir "$WORK/sqlite" --runs "$RUNS" \
  --label "touch program, SQLite"

if [ -n "${QOV_TEST_PG_HOST:-}" ]; then
  scale_folder postgres "$WORK/pg"
  "$BUILD/bench/bench_startup" --app "$BUILD/bin/qovTouchApp" --program-dir "$WORK/pg" --runs "$RUNS" \
    --label "touch program, PostgreSQL"
fi
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
