#!/usr/bin/env bash
# Starts (start) or stops (stop) a private PostgreSQL server on loopback for
# the tests. "start" prints the environment to export.
set -euo pipefail
cmd=${1:?start|stop}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
PORT=${QOV_TEST_PG_PORT:-55432}
DIR=${QOV_TEST_PG_DIR:-/tmp/qov-test-pg-$PORT}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  if [ -f "$DIR/data/postmaster.pid" ]; then as_owner "$PGBIN/pg_ctl" -D "$DIR/data" stop -m fast >/dev/null 2>&1 || true; fi
  rm -rf "$DIR"; mkdir -p "$DIR"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$DIR"
  as_owner "$PGBIN/initdb" -D "$DIR/data" -U qov -A trust -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1
  as_owner "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w \
    -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null
  echo "export QOV_TEST_PG_HOST=127.0.0.1 QOV_TEST_PG_PORT=$PORT QOV_TEST_PG_USER=qov"
  ;;
stop)
  [ -d "$DIR/data" ] && as_owner "$PGBIN/pg_ctl" -D "$DIR/data" stop -m fast >/dev/null 2>&1 || true
  rm -rf "$DIR"
  ;;
esac
