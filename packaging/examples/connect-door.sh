#!/bin/sh
# Quorvex for a BBS host that listens on a port of its own for each door and
# waits for the door to connect to it, as ENiGMA½'s socket I/O does
# (hosts/enigma-menu.hjson).
#
#   door command:  connect-door.sh PORT NODE [DROPFILE]
#
# PORT is the host's port on this machine, NODE the node's number, DROPFILE
# the DOOR.SYS the host wrote (by default /bbs/node$NODE/DOOR.SYS). The
# door's standard output and standard error go to quizdoor-nodeNODE.err in
# the door's directory, never to the caller.

# Where things are: the door directory made by quizdoor-dir, and the door.
DOORDIR=${DOORDIR:-/bbs/doors/quorvex}
QUIZDOOR=${QUIZDOOR:-/usr/games/quizdoor}
# raw for a host that passes the bytes through as they are (ENiGMA½);
# telnet for one that speaks telnet on its port.
PROTOCOL=${PROTOCOL:-raw}
# The callers' character set: cp437 when the host converts the door's code
# page 437 for its callers (ENiGMA½ with encoding: cp437), utf8 when it
# expects UTF-8 from the door.
CHARSET=${QVX_CHARSET:-cp437}

PORT=$1
NODE=$2
DROPFILE=${3:-/bbs/node$NODE/DOOR.SYS}
case $PORT:$NODE in
:* | *: | *[!0-9:]*)
  echo "usage: connect-door.sh PORT NODE [DROPFILE]" >&2
  exit 2
  ;;
esac

exec >>"$DOORDIR/quizdoor-node$NODE.err" 2>&1 || exit 1
cd "$DOORDIR" || exit 1
case $PROTOCOL in
telnet) QVX_COM1=connect:127.0.0.1:$PORT ;;
*) QVX_COM1=connect:127.0.0.1:$PORT:raw ;;
esac
export QVX_COM1 QVX_DROP_FILE="$DROPFILE" QVX_CHARSET="$CHARSET" QVX_CONSOLE=none
exec "$QUIZDOOR" qvx.cfg
