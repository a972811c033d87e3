#!/bin/sh
# Runs a command on a private session bus with the accessibility bus up, as on a desktop where a screen
# reader may start: the toolkit's bridge only switches on once that bus is there.
# KESTOVAR_A11Y_READER=1 also registers a listener for a screen reader's events (a11y_listener.py, needs
# python3-pyatspi), so the bridge sends its events over the bus as it does with a reader running.
if [ -z "$KESTOVAR_A11Y_SESSION" ]; then
  export KESTOVAR_A11Y_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher="$candidate" && break
done
pid=""
if [ -n "$launcher" ]; then
  "$launcher" --launch-immediately >/dev/null 2>&1 &
  pid=$!
  # Until the bus has its name, at most 3 s.
  tries=0
  while [ $tries -lt 30 ] && ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; do
    sleep 0.1
    tries=$((tries + 1))
  done
fi
reader=""
if [ -n "$pid" ] && [ "$KESTOVAR_A11Y_READER" = 1 ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  /usr/bin/python3 "$(dirname "$0")/a11y_listener.py" >"$fifo" 2>/dev/null &
  reader=$!
  # Until it has registered ("listening"), or it failed to start.
  read -r _ <"$fifo"
  rm -f "$fifo"
fi
"$@"
status=$?
[ -n "$reader" ] && kill "$reader" 2>/dev/null
[ -n "$pid" ] && kill "$pid" 2>/dev/null
exit $status
