#!/usr/bin/env bash
# Makes the Debian package from a built tree and tries it as a seller would:
# installs it with apt, runs velmora-cli and the window from the installed
# paths (the window under Xvfb with openbox, screenshot into $VELMORA_PACKAGE_SHOT
# when set), checks that the user's own program folder was laid out, then
# removes the package and checks that nothing of it stays behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELMORA_BUILD_DIR:-$PWD/build}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

rm -f "$build"/velmora_*.deb
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/velmora_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q "$deb" >/dev/null
trap '"${sudo_cmd[@]}" apt-get remove -y -q velmora >/dev/null 2>&1 || true' EXIT

home=$(mktemp -d)
export HOME=$home
unset XDG_DATA_HOME VELMORA_HOME
/usr/bin/velmora-cli --help | grep -q "velmora-cli" || { echo "velmora-cli --help failed" >&2; exit 1; }
/usr/bin/velmora-cli accounts | grep -q "^test" || { echo "installed velmora-cli lists no sample account" >&2; exit 1; }
[ -f "$home/.local/share/velmora/data/sys.jpg" ] || { echo "the user's program folder was not laid out" >&2; exit 1; }
[ -L "$home/.local/share/velmora/web" ] || { echo "the user's web/ is not a link to the installed one" >&2; exit 1; }

# The window, from the menu entry's command, on a virtual screen with a window manager.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"; fi
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/velmora.desktop)
shot=${VELMORA_PACKAGE_SHOT:-$home/package.png}
xvfb-run -a -s "-screen 0 1400x900x24" bash -c "
  openbox & sleep 1
  $exec_line & pid=\$!
  sleep 8
  kill -0 \$pid || { echo 'the installed window did not stay up' >&2; exit 1; }
  import -window root '$shot'
  kill \$pid; wait \$pid 2>/dev/null || true"
echo "screenshot: $shot"

"${sudo_cmd[@]}" apt-get remove -y -q velmora >/dev/null
trap - EXIT
for path in /usr/lib/velmora /usr/bin/velmora /usr/bin/velmora-cli /usr/share/applications/velmora.desktop; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind after removal: $path" >&2; exit 1; fi
done
rm -rf "$home"
echo "package passed"
