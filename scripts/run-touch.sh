#!/usr/bin/env bash
# Builds the suite and starts the touch program in its program folder
# (build/bin) on the embedded SQLite database with the demo restaurant.
# Without a display it runs under a virtual one (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${QOV_BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
cmake -S . -B "$BUILD" -G Ninja
# Only what the touch program needs: the program and its folder.
cmake --build "$BUILD" -j "$(nproc)" --target qovTouchApp qovSite qovDemoData

# The program folder: binaries, MAIN.INI, Data/, Languages/, Background/,
# display/ and COLOR.INI, all laid out by the build.
PROGRAM_DIR="$BUILD/bin"
DB="$PROGRAM_DIR/Data/QOV_DB.db"

# The demo restaurant goes into a new database only, never into one that
# already holds data.
if [ ! -e "$DB" ]; then
  LOADER="$BUILD/tools/qovDemoData"
  mkdir -p "$PROGRAM_DIR/Data"
  "$LOADER" "$DB" "$PROGRAM_DIR/Data/demo.sql" "$PROGRAM_DIR/MAIN.INI"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM_DIR/qovTouchApp"
fi
echo "no display found: running under a virtual X display (xvfb-run, 1024x768)" >&2
exec xvfb-run -a -s "-screen 0 1024x768x24" "$PROGRAM_DIR/qovTouchApp"
