#!/bin/sh
# Quorvex for a BBS host that hands the door the caller's telnet socket and
# names its descriptor in a DOOR32.SYS (comm type 2), as Synchronet does for
# a native door with socket I/O (hosts/synchronet-scfg.txt).
#
#   door command:  door32-door.sh DROPFILE NODE
#
# The door takes the socket from the drop file's second line and speaks
# telnet on it. Its standard output and standard error go to
# quizdoor-nodeNODE.err in the door's directory, never to the caller.

# Where things are: the door directory made by quizdoor-dir, and the door.
DOORDIR=${DOORDIR:-/bbs/doors/quorvex}
QUIZDOOR=${QUIZDOOR:-/usr/games/quizdoor}
# The callers' character set: auto asks each caller's terminal (a board open
# to telnet gets both kinds); utf8 or cp437 when all callers have one kind.
CHARSET=${QVX_CHARSET:-auto}

DROPFILE=$1
NODE=$2
case $NODE in
'' | *[!0-9]*)
  echo "usage: door32-door.sh DROPFILE NODE" >&2
  exit 2
  ;;
esac

exec >>"$DOORDIR/quizdoor-node$NODE.err" 2>&1 || exit 1
cd "$DOORDIR" || exit 1
# The drop file wires COM1 to the socket, unless QVX_COM1 already does.
unset QVX_COM1
export QVX_DROP_FILE="$DROPFILE" QVX_CHARSET="$CHARSET" QVX_CONSOLE=none
exec "$QUIZDOOR" qvx.cfg
