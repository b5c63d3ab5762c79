#!/bin/sh
# Restart latency: time from a watched program's exit to its next start,
# for Wardex and for supervisord (Debian's package) watching the same program.
#
#   bench/wardex/run.sh [build-dir] [iterations]
#
# Run from the repository root. Installs supervisor when it is missing and
# runs it in the foreground with a private configuration, never as a service.
set -eu
BUILD=${1:-build-bench}
N=${2:-20}
cmake -S . -B "$BUILD" -G Ninja -DQOV_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target Wardex wardexBenchChild wardexRestartBench >/dev/null
if ! command -v supervisord >/dev/null 2>&1; then
    apt-get install -y supervisor >/dev/null
fi

TMP=$(mktemp -d /tmp/wxbench-XXXXXX)
WPID=""
SPID=""
# Ends the watched programs this run started, by the pids they logged.
end_children() {
    for f in "$TMP"/*.log; do
        [ -f "$f" ] || continue
        for p in $(awk '$1 == "start" {print $2}' "$f"); do kill -KILL "$p" 2>/dev/null || true; done
    done
}
cleanup() {
    [ -n "$WPID" ] && kill "$WPID" 2>/dev/null || true
    [ -n "$SPID" ] && kill "$SPID" 2>/dev/null || true
    end_children
    rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

# Wardex, from a folder of its own with its Monitor.ini.
mkdir -p "$TMP/wardex" "$TMP/run"
chmod 700 "$TMP/run"
cp "$BUILD/bin/Wardex" "$TMP/wardex/Wardex"
cp "$BUILD/bench/wardexBenchChild" "$TMP/wardex/wxbenchchild"
printf '[Process]\nchild=wxbenchchild\n' > "$TMP/wardex/Monitor.ini"
WXBENCH_LOG="$TMP/wardex.log" XDG_RUNTIME_DIR="$TMP/run" QT_QPA_PLATFORM=offscreen \
    QOV_WARDEX_SHUTDOWN_COMMAND=/bin/false "$TMP/wardex/Wardex" >"$TMP/wardex.out" 2>&1 &
WPID=$!
W=$("$BUILD/bench/wardexRestartBench" "$TMP/wardex.log" Wardex "$N")
echo "$W" | head -1
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
kill "$WPID"; wait "$WPID" 2>/dev/null || true; WPID=""
end_children

# supervisord, in the foreground.
mkdir -p "$TMP/sv"
cp "$BUILD/bench/wardexBenchChild" "$TMP/sv/wxbenchchild"
cat > "$TMP/sv/supervisord.conf" <<CONF
[supervisord]
nodaemon=true
logfile=$TMP/sv/supervisord.log
pidfile=$TMP/sv/supervisord.pid
childlogdir=$TMP/sv
user=$(id -un)

[program:child]
command=$TMP/sv/wxbenchchild
autostart=true
autorestart=true
startsecs=1
environment=WXBENCH_LOG="$TMP/sv.log"
stdout_logfile=NONE
stderr_logfile=NONE
CONF
supervisord -c "$TMP/sv/supervisord.conf" >/dev/null 2>&1 &
SPID=$!
S=$("$BUILD/bench/wardexRestartBench" "$TMP/sv.log" supervisord "$N")
echo "$S" | head -1
kill "$SPID"; wait "$SPID" 2>/dev/null || true; SPID=""

WM=$(echo "$W" | awk '/^RESULT/ {print $3}')
SM=$(echo "$S" | awk '/^RESULT/ {print $3}')
awk -v w="$WM" -v s="$SM" 'BEGIN { printf "median exit-to-restart: Wardex %.3f ms, supervisord %.3f ms, supervisord/Wardex = %.1fx\n", w, s, s / w }'
