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

# A program folder of its own: the site files of the build, no binaries, no database.
program_folder() {
  mkdir -p "$1/Data"
  for f in "$BUILD"/bin/*; do
    case "$(basename "$f")" in Data | *.so) continue ;; esac
    [ -f "$f" ] && [ -x "$f" ] && continue
    cp -r "$f" "$1/"
  done
  cp "$BUILD/bin/Data/demo.sql" "$1/Data/"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

program_folder "$WORK/sqlite"
"$BUILD/tools/qovScaleData" sqlite "$WORK/sqlite/Data/QOV_DB.db" --demo "$WORK/sqlite/Data/demo.sql" \
  --pictures-dir "$WORK/sqlite"
printf '[Connection]\r\nProvider=QSQLITE\r\nDataSource=Data/QOV_DB.db\r\n' >"$WORK/sqlite/MAIN.INI"
"$BUILD/bench/bench_startup" --app "$BUILD/bin/qovTouchApp" --program-dir "$WORK/sqlite" --runs "$RUNS" \
  --label "touch program, SQLite"

if [ -n "${QOV_TEST_PG_HOST:-}" ]; then
  program_folder "$WORK/pg"
  "$BUILD/tools/qovScaleData" postgres qov_scale --replace --host "$QOV_TEST_PG_HOST" \
    --port "${QOV_TEST_PG_PORT:-5432}" --user "${QOV_TEST_PG_USER:-$USER}" --demo "$WORK/pg/Data/demo.sql" \
    --pictures-dir "$WORK/pg"
  printf '[Connection]\r\nProvider=QPSQL\r\nDataSource=%s:%s\r\nInitialCatalog=qov_scale\r\nUserID=%s\r\n' \
    "$QOV_TEST_PG_HOST" "${QOV_TEST_PG_PORT:-5432}" "${QOV_TEST_PG_USER:-$USER}" >"$WORK/pg/MAIN.INI"
  "$BUILD/bench/bench_startup" --app "$BUILD/bin/qovTouchApp" --program-dir "$WORK/pg" --runs "$RUNS" \
    --label "touch program, PostgreSQL"
fi
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
