#!/usr/bin/env bash
# Installs what is needed, builds the program, lays out a program folder with
# the sample account under build/demo, starts the sandbox of the outside
# services on a free loopback port, points the folder's settings at it and
# starts Velmora. Without a display the program runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VELMORA_BUILD_DIR:-$root/build}
demo=$build/demo

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DVELMORA_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target velmora velmora-cli velmora-sandbox velmora_stage_data velmora_skin

# A fresh copy of the staged folder, so the build's own stage stays as built.
rm -rf "$demo"
cp -a "$build/stage" "$demo"

sandbox_pid=""
cleanup() {
  if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sandbox points the folder's settings at its hosts and adds the demo
# seller account before it serves; its first line is its port.
port_file=$demo/sandbox.port
"$build/src/sandbox/velmora-sandbox" --port 0 --root "$demo" --configure >"$port_file" &
sandbox_pid=$!
for _ in $(seq 100); do
  if [ -s "$port_file" ]; then break; fi
  if ! kill -0 "$sandbox_pid" 2>/dev/null; then echo "velmora-sandbox did not start" >&2; exit 1; fi
  sleep 0.1
done
port=$(head -n 1 "$port_file")
if [ -z "$port" ]; then echo "velmora-sandbox did not report its port" >&2; exit 1; fi
echo "Sandbox listening on http://127.0.0.1:$port (catalog: /_catalog)"

export VELMORA_HOME=$demo
# The embedded browser (the description editor) cannot use its sandbox as root.
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_CHROMIUM_FLAGS:-}" ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
fi
echo "Starting Velmora in $demo (account \"seller@shop.com\"; the sample products are in \"test\")"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$demo/velmora"
else
  echo "No display: running under Xvfb"
  xvfb-run -a -s "-screen 0 1600x1000x24" "$demo/velmora"
fi
