#!/usr/bin/env bash
# Builds the back office and starts it in its program folder (build/bin) on
# the embedded SQLite database with the demo restaurant. Arguments go to the
# program ("eng", "big", "gb" choose the language, "ml" offers the choice on
# the login). Without a display it runs under a virtual one (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${QOV_BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
cmake -S . -B "$BUILD" -G Ninja
# The back office, its program folder and the demo loader; the touch
# program too, which the back office starts from its menu.
cmake --build "$BUILD" -j "$(nproc)" --target qovMainApp qovTouchApp qovSite qovDemoData

PROGRAM_DIR="$BUILD/bin"
DB="$PROGRAM_DIR/Data/QOV_DB.db"
# A new database only: the demo never goes into one that holds data.
[ -e "$DB" ] || "$BUILD/tools/qovDemoData" "$DB" "$PROGRAM_DIR/Data/demo.sql" "$PROGRAM_DIR/MAIN.INI"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM_DIR/qovMainApp" "$@"
fi
echo "no display found: running under a virtual X display (xvfb-run, 1280x800)" >&2
exec xvfb-run -a -s "-screen 0 1280x800x24" "$PROGRAM_DIR/qovMainApp" "$@"
