#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked gnome-keyring in a throw-away HOME.
# Exit code 77 (skipped) when the tools are missing or the keyring does not come up.
set -uo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (apt-get install dbus gnome-keyring)"
    exit 77
  fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  # A throw-away password creates and unlocks the login keyring without a prompt.
  if ! printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    echo "SKIPPED: gnome-keyring-daemon did not start"
    exit 77
  fi
  # The daemon leaves with the session bus when the command ends.
  exec "$@"
' keyring "$@"
