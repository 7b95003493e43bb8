#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb, for the window and GPU tests
# on Mesa's software Vulkan. Xvfb picks a free display number itself
# (-displayfd), by binding the number's sockets, so runs that start beside
# others on a shared machine never race for one, as `xvfb-run -a` can (it
# takes the first number without a lock file, and two of them may take the
# same). Clients need the server's cookie, kept in a temporary folder.
#
# The server never resets (-noreset): by default an X server resets when its
# last client leaves, and drops every client still connecting at that moment,
# whose XOpenDisplay then fails ("No available video device" from SDL). The
# tests run many programs at once on this one server, each coming and going.
#
# The server's log is named to the command in ZALVERN_DISPLAY_LOG, and shown
# on the standard error when the command fails.
#
#   scripts/on-display.sh [--screen WxHxD] command [arguments...]
#
# The command's exit status is the script's.
set -euo pipefail

screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi
[ "$#" -gt 0 ] || { echo "on-display: no command given" >&2; exit 2; }

folder=$(mktemp -d -t zalvern-display.XXXXXX)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads every cookie of its file, whatever display the entry names;
# the clients' entry names the display once it is known.
cookie=$(mcookie)
: >"$folder/auth"
xauth -q -f "$folder/auth" add :0 . "$cookie"
# There before the server opens it, for the wait below to read.
: >"$folder/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$folder/auth" \
  3>"$folder/number" 2>"$folder/server.log" &
server=$!

number=
for _ in $(seq 300); do
  # The number is written whole once its line has ended.
  if [ "$(wc -l <"$folder/number")" -ge 1 ]; then
    number=$(head -n 1 "$folder/number")
    break
  fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "on-display: Xvfb did not start" >&2
  cat "$folder/server.log" >&2
  exit 1
fi

xauth -q -f "$folder/auth" add ":$number" . "$cookie"
status=0
DISPLAY=":$number" XAUTHORITY="$folder/auth" ZALVERN_DISPLAY_LOG="$folder/server.log" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "on-display: the command failed ($status); the log of the X server on :$number (its last 100 lines):" >&2
  tail -n 100 "$folder/server.log" >&2
  echo "on-display: (end of the server's log)" >&2
fi
exit "$status"
