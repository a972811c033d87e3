# Sourced by the scripts that run the real program against the sample backend.
# start_sample_backend <backend> <work folder>: starts the sample backend on a free port (or
# KESTOVAR_SAMPLE_BACKEND_PORT), waits until it listens, sets backend_pid, and exports a throw-away HOME
# under the work folder with the program's settings for that backend.
start_sample_backend() {
  local backend="$1" work="$2"
  local port="${KESTOVAR_SAMPLE_BACKEND_PORT:-$((20000 + RANDOM % 20000))}"
  "$backend" --port "$port" >"$work/backend.log" 2>&1 &
  backend_pid=$!
  for _ in $(seq 100); do
    grep -q "listening" "$work/backend.log" && break
    sleep 0.1
  done
  mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
  export KESTOVAR_API_BASE="http://127.0.0.1:$port/api/" KESTOVAR_STORAGE_EMULATOR_HOST="127.0.0.1:$port"
  export KESTOVAR_CONNECTIVITY_HOST=localhost QT_LOGGING_RULES="*.debug=false" QTWEBENGINE_DISABLE_SANDBOX=1
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
}

# in_keyring_session <command...>: runs the command in a private session bus with a throw-away,
# unlocked keyring (where the program keeps the sample student's token).
in_keyring_session() {
  KESTOVAR_KEYRING_PASSWORD="$(head -c 18 /dev/urandom | base64)"
  export KESTOVAR_KEYRING_PASSWORD
  # shellcheck disable=SC2016
  dbus-run-session -- bash -c \
    'printf "%s" "$KESTOVAR_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
     unset KESTOVAR_KEYRING_PASSWORD
     exec "$@"' keyring "$@"
}
