#!/usr/bin/env bash
# Renews the screenshots in docs/: runs the window suites that take them with
# VELMORA_SCREENSHOT_DIR pointing at docs/ (each window draws itself into a
# picture). Needs a built tree (scripts/test.sh or scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VELMORA_BUILD_DIR:-$root/build}
export VELMORA_SCREENSHOT_DIR=$root/docs
# The window-road suite starts its own Xvfb with openbox and takes the whole screen.
ctest --test-dir "$build" -R '^tst_(batchwindow|batchpreview|checkreport|collectwindow|downloadwindow|editwindow|mainwindow|pricingwindow|updatewindow|windowroad)$' --output-on-failure
# Web views draw only on a display: the login and captcha windows are taken
# from the screen of a virtual X server.
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb \
    QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
    "$build/tests/tst_webbrowser" wrongPasswordFails captchaWindow
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb \
    QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
    "$build/tests/tst_browsercollect" wallIsPassedInItsWindow
ls "$VELMORA_SCREENSHOT_DIR"/*.png
