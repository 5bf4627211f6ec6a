#!/bin/sh
# Quorvex for a BBS host that bridges the caller's connection to the door's
# standard input and output, and writes a DOOR.SYS for each node.
#
#   door command:  stdio-door.sh NODE [DROPFILE]
#
# NODE is the node's number; DROPFILE the drop file the host wrote for it
# (by default /bbs/node$NODE/DOOR.SYS). Its first line must name COM1. The
# door's standard output is the caller's line; its standard error goes to
# quizdoor-nodeNODE.err in the door's directory, never to the caller.

# Where things are: the door directory made by quizdoor-dir, and the door.
DOORDIR=${DOORDIR:-/bbs/doors/quorvex}
QUIZDOOR=${QUIZDOOR:-/usr/games/quizdoor}
# The callers' character set: cp437 when the host converts the door's code
# page 437 for its callers, utf8 when every caller has a UTF-8 terminal,
# auto to ask each caller's terminal.
CHARSET=${QVX_CHARSET:-auto}

NODE=$1
DROPFILE=${2:-/bbs/node$NODE/DOOR.SYS}
case $NODE in
'' | *[!0-9]*)
  echo "usage: stdio-door.sh NODE [DROPFILE]" >&2
  exit 2
  ;;
esac

exec 2>>"$DOORDIR/quizdoor-node$NODE.err" || exit 1
cd "$DOORDIR" || exit 1
export QVX_COM1=stdio QVX_DROP_FILE="$DROPFILE" QVX_CHARSET="$CHARSET"
exec "$QUIZDOOR" qvx.cfg
