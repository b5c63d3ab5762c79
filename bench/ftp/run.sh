#!/bin/bash
# Download and upload throughput of a 200 MB file over loopback: our FTP engine
# against vsftpd serving the same file. Needs root for apt-get (vsftpd is only
# installed here, and run in the foreground with a private configuration).
#
#   bench/ftp/run.sh [build dir]      (default: build-bench, configured with -DQOV_BUILD_BENCH=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build-bench}
size_mb=${SIZE_MB:-200}
runs=${RUNS:-3}

if [ ! -x "$build/bin/qovFtpBenchServer" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOV_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target qovFtpBenchServer >/dev/null
fi
command -v vsftpd >/dev/null || apt-get install -y vsftpd >/dev/null
vsftpd_bin=$(command -v vsftpd || echo /usr/sbin/vsftpd)

work=$(mktemp -d /tmp/ftpbench.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# One site for both servers: the same file, the same disk.
site=$work/site
mkdir -p "$site/ForDownload" "$site/ForUpload" "$work/empty" "$work/client"
head -c $((size_mb * 1024 * 1024)) /dev/urandom >"$site/ForDownload/bench.bin"
cp "$site/ForDownload/bench.bin" "$work/client/up.bin"
chown ftp "$site/ForUpload" 2>/dev/null || chmod 777 "$site/ForUpload"
chmod 555 "$site"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

vport=$(free_port)
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$vport
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$site
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
local_enable=NO
secure_chroot_dir=$work/empty
xferlog_enable=NO
seccomp_sandbox=NO
pasv_enable=YES
CONF
"$vsftpd_bin" "$work/vsftpd.conf" &
pids+=($!)

"$build/bin/qovFtpBenchServer" "$site" 0 >"$work/qport" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/qport" ] && break; sleep 0.1; done
qport=$(cat "$work/qport")
sleep 0.5

# Throughput in bytes per second of the transfer itself: from the moment the
# data connection is ready to the end (the login, where our server checks an
# Argon2id hash and vsftpd's anonymous account checks nothing, is shown apart).
# The two servers take turns, so a busy machine slows both alike; the best of
# $runs runs counts.
rate() { curl -s -S "$@" | awk '{ t = $2 - $3; if (t > 0) printf "%d", $1 / t; else print 0 }'; }
down() { rate -o /dev/null -w '%{size_download} %{time_total} %{time_pretransfer}' "ftp://$1@127.0.0.1:$2/ForDownload/bench.bin"; }
up() { rate -T "$work/client/up.bin" -w '%{size_upload} %{time_total} %{time_pretransfer}' "ftp://$1@127.0.0.1:$2/ForUpload/up-$3.bin"; }
login() { curl -s -S -o /dev/null -w '%{time_pretransfer}' "ftp://$1@127.0.0.1:$2/ForDownload/"; }
max() { local m=0; for v in "$@"; do [ "$v" -gt "$m" ] && m=$v; done; echo "$m"; }

qd=(); vd=(); qu=(); vu=()
for _ in $(seq "$runs"); do
    qd+=("$(down bench:bench "$qport")")
    vd+=("$(down anonymous: "$vport")")
    qu+=("$(up bench:bench "$qport" q)")
    vu+=("$(up anonymous: "$vport" v)")
done
q_down=$(max "${qd[@]}"); v_down=$(max "${vd[@]}")
q_up=$(max "${qu[@]}"); v_up=$(max "${vu[@]}")
cmp "$site/ForUpload/up-q.bin" "$work/client/up.bin"
cmp "$site/ForUpload/up-v.bin" "$work/client/up.bin"

mb() { echo "scale=1; $1 / 1048576" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }
echo "file: ${size_mb} MiB over loopback, best of $runs runs (MiB/s)"
printf '%-9s %10s %10s %6s\n' "" qovFtp vsftpd ratio
printf '%-9s %10s %10s %6s\n' download "$(mb "$q_down")" "$(mb "$v_down")" "$(ratio "$q_down" "$v_down")"
printf '%-9s %10s %10s %6s\n' upload "$(mb "$q_up")" "$(mb "$v_up")" "$(ratio "$q_up" "$v_up")"
echo "connect and login (s): qovFtp $(login bench:bench "$qport"), vsftpd $(login anonymous: "$vport")"
