#!/bin/sh
# Quorvex for one telnet caller on the standard input, without a BBS: what
# quizdoor@.service runs for each connection to quizdoor.socket (systemd's
# StandardInput=socket), or inetd would.
#
#   telnet-door.sh [NAME]
#
# There is no login, so this writes the caller's DOOR32.SYS itself: comm
# type 2 on handle 0, so that the door speaks telnet on its standard input.
# The caller plays as NAME, by default GUEST and the caller's address (from
# REMOTE_ADDR, which systemd sets), so that each address has its own rounds
# and score. The door's standard output goes to its standard error (the
# journal under systemd), never to the caller.

# Where things are: the door directory made by quizdoor-dir, and the door.
DOORDIR=${DOORDIR:-/bbs/doors/quorvex}
QUIZDOOR=${QUIZDOOR:-/usr/games/quizdoor}
# The callers' character set: auto asks each caller's terminal.
CHARSET=${QVX_CHARSET:-auto}
# The minutes a caller may stay.
MINUTES=${MINUTES:-60}

NAME=${1:-GUEST ${REMOTE_ADDR:-}}

exec >&2
drop=$(mktemp -d) || exit 1
trap 'rm -rf "$drop"' EXIT
trap 'exit 1' HUP INT TERM
# comm type, handle, speed, BBS, record number, real name, alias, security
# level, minutes left, emulation (1 ANSI), node
printf '%s\r\n' 2 0 38400 "telnet" 0 "$NAME" "$NAME" 10 "$MINUTES" 1 1 >"$drop/DOOR32.SYS" ||
  exit 1
cd "$DOORDIR" || exit 1
unset QVX_COM1
export QVX_DROP_FILE="$drop/DOOR32.SYS" QVX_CHARSET="$CHARSET" QVX_CONSOLE=none
"$QUIZDOOR" qvx.cfg
