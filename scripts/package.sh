#!/usr/bin/env bash
# Makes the Debian package from a build of its own (build-package: no tests,
# no benchmarks, only the programs and the program folder the package holds,
# its updater trusting the key of VELMORA_UPDATE_PUBLIC_KEY or none, never
# the test key) and tries it as a seller would: installs it with apt, checks
# that the installed updater does not hold the test key, runs velmora-cli and
# the window from the installed paths as a user who is not root (the window
# under Xvfb with openbox, screenshot into $VELMORA_PACKAGE_SHOT when set),
# checks that the user's own program folder was laid out for that user alone,
# then removes the package and checks that nothing of it stays behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELMORA_PACKAGE_BUILD_DIR:-$PWD/build-package}
test_key=$(sed -n 's/^set(velmora_test_update_key "\([0-9a-fA-F]*\)")$/\1/p' src/updater/CMakeLists.txt)
[ -n "$test_key" ] || { echo "the test key was not found in src/updater/CMakeLists.txt" >&2; exit 1; }
release_key=${VELMORA_UPDATE_PUBLIC_KEY:-}
if [ "${release_key,,}" = "${test_key,,}" ]; then
  echo "refusing to package: VELMORA_UPDATE_PUBLIC_KEY is the test signing key" >&2
  exit 1
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The same compiler flags as the test build, so that ccache serves most of it.
cmake -S . -B "$build" -G Ninja -DVELMORA_WERROR=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DVELMORA_UPDATE_PUBLIC_KEY="$release_key" >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora velmora-cli update velmora_stage_data >/dev/null
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmora_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q "$deb" >/dev/null
xvfb_pid=
openbox_pid=
cleanup() {
  [ -z "$openbox_pid" ] || kill "$openbox_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  "${sudo_cmd[@]}" apt-get remove -y -q velmora >/dev/null 2>&1 || true
}
trap cleanup EXIT

if strings /usr/lib/velmora/update | grep -qi "$test_key"; then
  echo "the installed updater trusts the test signing key" >&2
  exit 1
fi

# A seller's own account, not root.
seller=${VELMORA_PACKAGE_USER:-velmora-seller}
id -u "$seller" >/dev/null 2>&1 || "${sudo_cmd[@]}" useradd --create-home --shell /bin/bash "$seller"
seller_home=$(getent passwd "$seller" | cut -d: -f6)
folder=$seller_home/.local/share/velmora
"${sudo_cmd[@]}" rm -rf "$folder"
as_seller() {
  "${sudo_cmd[@]}" runuser -u "$seller" -- env -i HOME="$seller_home" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 DISPLAY="${DISPLAY:-}" QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" "$@"
}

as_seller /usr/bin/velmora-cli --help | grep -q "velmora-cli" || { echo "velmora-cli --help failed" >&2; exit 1; }
as_seller /usr/bin/velmora-cli accounts | grep -q "^test" || { echo "installed velmora-cli lists no sample account" >&2; exit 1; }
[ -f "$folder/data/sys.jpg" ] || { echo "the user's program folder was not laid out" >&2; exit 1; }
[ -L "$folder/web" ] || { echo "the user's web/ is not a link to the installed one" >&2; exit 1; }
[ "$(stat -c %a "$folder")" = 700 ] || { echo "the user's program folder is $(stat -c %a "$folder"), not 700" >&2; exit 1; }
open_files=$(find "$folder/data" "$folder/image" -type f ! -perm 600)
[ -z "$open_files" ] || { echo "files others can read: $open_files" >&2; exit 1; }
open_folders=$(find "$folder/data" "$folder/image" -type d ! -perm 700)
[ -z "$open_folders" ] || { echo "folders others can enter: $open_folders" >&2; exit 1; }

# The window, from the menu entry's command, as the seller, on a virtual
# screen of its own with a window manager.
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1400x900x24 -ac -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.2; done
openbox >/dev/null 2>&1 &
openbox_pid=$!
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/velmora.desktop)
window_log=$(mktemp)
as_seller bash -c "exec $exec_line" >"$window_log" 2>&1 &
window_pid=$!
shown=
for _ in $(seq 90); do
  if xwininfo -root -tree | grep -q '"Velmora - '; then shown=yes; break; fi
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 1
done
if [ -z "$shown" ]; then
  echo "the installed main window did not appear for $seller; the windows on $display and what it said:" >&2
  xwininfo -root -tree 2>&1 | grep '"' >&2 || true
  cat "$window_log" >&2
  exit 1
fi
sleep 2
shot=${VELMORA_PACKAGE_SHOT:-$(mktemp -d)/package.png}
import -window root "$shot"
echo "screenshot: $shot"
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
[ "$(stat -c %a "$folder")" = 700 ] || { echo "the window left the program folder open to others" >&2; exit 1; }

"${sudo_cmd[@]}" apt-get remove -y -q velmora >/dev/null
kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
trap - EXIT
for path in /usr/lib/velmora /usr/bin/velmora /usr/bin/velmora-cli /usr/share/applications/velmora.desktop; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind after removal: $path" >&2; exit 1; fi
done
echo "package passed"
