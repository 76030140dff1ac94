# Shared by the scripts in this folder.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
say() { printf '\033[1m==> %s\033[0m\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Starts an X server of our own when there is no display; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
  done
  die "could not start Xvfb"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The install folder: the executable, the desktop entry (which also marks the folder as one the
# updater may replace) and the icons. Usage: assemble_install_folder <folder> <executable>
# The entry's Exec line names <exec-path> (default <folder>/quibra).
assemble_install_folder() {
  local folder=$1 executable=$2 exec_path=${3:-$1/quibra}
  [ -x "$executable" ] || die "no executable at $executable (run make build first)"
  [ -f "$repo/build/host/quibra.desktop" ] || die "no desktop entry in build/host (run make build first)"
  mkdir -p "$folder/icons"
  install -m 0755 "$executable" "$folder/quibra"
  # Every Exec line (the entry's and its actions') names it, each keeping its own arguments.
  sed "s|^Exec=[^ ]*|Exec=\"$exec_path\"|" "$repo/build/host/quibra.desktop" >"$folder/quibra.desktop"
  cp "$repo"/host/packaging/icons/quibra-*.png "$repo/host/packaging/icons/quibra.svg" "$folder/icons/"
}

# Where the local backend serves public storage from (see local-backend/README.md).
storage_dir() {
  echo "${QUIBRA_STORAGE_DIR:-${QUIBRA_BACKEND_DATA:-$repo/.local/backend}/storage}"
}

# The views' packages are installed from the lock file as it is now.
web_packages_current() {
  cmp -s "$repo/web/package-lock.json" "$repo/web/node_modules/.install-stamp" 2>/dev/null
}
install_web_packages() {
  echo "installing web packages (npm ci)"
  (cd "$repo/web" && npm ci --no-audit --no-fund) || die "npm ci failed"
  cp "$repo/web/package-lock.json" "$repo/web/node_modules/.install-stamp" || die "cannot write web/node_modules"
}
