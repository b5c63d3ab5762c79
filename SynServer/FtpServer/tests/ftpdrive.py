#!/usr/bin/env python3
"""Drives an FTP server with ftplib from a JSON script given as argv[1]:
{"port": n, "passive": true, "ops": [["login", user, password], ["get", remote, local], ...]}
Prints "welcome <reply>", then per operation "ok <reply>" or "err <reply>"."""
import ftplib
import json
import os
import signal
import socket
import sys

cfg = json.loads(sys.argv[1])
f = ftplib.FTP(encoding="utf-8", timeout=30)
try:
    print("welcome " + f.connect(cfg.get("host", "127.0.0.1"), cfg["port"]), flush=True)
except (OSError, EOFError) as e:
    print("err connect " + str(e), flush=True)
    sys.exit(0)
f.set_pasv(cfg.get("passive", True))


def run(op):
    kind, args = op[0], op[1:]
    if kind == "login":
        return f.login(*args)
    if kind == "get":
        rest = int(args[2]) if len(args) > 2 else None
        with open(args[1], "wb") as fh:
            return f.retrbinary("RETR " + args[0], fh.write, rest=rest)
    if kind in ("put", "append"):
        verb = "STOR " if kind == "put" else "APPE "
        rest = int(args[2]) if len(args) > 2 else None
        with open(args[0], "rb") as fh:
            return f.storbinary(verb + args[1], fh, blocksize=1 << 16, rest=rest)
    if kind == "delete":
        return f.delete(args[0])
    if kind == "nlst":
        return "|".join(sorted(f.nlst(*args)))
    if kind == "list":
        lines = []
        f.retrlines("LIST " + (args[0] if args else ""), lines.append)
        return "|".join(lines)
    if kind == "cmd":
        return f.sendcmd(args[0])
    if kind == "cwd":
        return f.cwd(args[0])
    if kind == "mkd":
        return f.sendcmd("MKD " + args[0])
    if kind == "rename":
        return f.rename(args[0], args[1])
    if kind == "abort-download":
        # Starts a download, reads a little, then aborts it (Telnet IP, ABOR).
        f.voidcmd("TYPE I")
        conn = f.transfercmd("RETR " + args[0])
        conn.recv(65536)
        resp = f.abort()
        conn.close()
        return resp
    if kind == "reply":
        # One more reply (ABOR answers twice: the transfer, then itself).
        return f.getresp()
    if kind == "quit":
        return f.quit()
    if kind == "wait":
        # Holds the session open until the test closes our input.
        sys.stdin.read()
        return "done"
    if kind == "killed-mid-upload":
        # Sends part of an upload, then dies as a crashing client does.
        f.voidcmd("TYPE I")
        conn = f.transfercmd("STOR " + args[0])
        conn.sendall(b"\x01" * int(args[1]))
        os.kill(os.getpid(), signal.SIGKILL)
    if kind == "control-closed-mid-upload":
        # Drops the control connection first, then ends the data stream.
        f.voidcmd("TYPE I")
        conn = f.transfercmd("STOR " + args[0])
        conn.sendall(b"\x02" * int(args[1]))
        f.sock.shutdown(socket.SHUT_RDWR)
        f.sock.close()
        conn.close()
        return "closed"
    raise ValueError("unknown op " + kind)


for op in cfg["ops"]:
    try:
        print("ok " + str(run(op)).replace("\n", "|"), flush=True)
    except ftplib.all_errors as e:
        print("err " + str(e).replace("\n", " "), flush=True)
