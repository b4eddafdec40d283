#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-svg-dev libgl-dev
  libsqlcipher-dev sqlcipher
  libpcre2-dev libicu-dev zlib1g-dev
  libbenchmark-dev libcpp-httplib-dev
  xvfb xauth fonts-noto-cjk
  # The embedded browser, the description editor and Qt's own Chinese texts.
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  ckeditor qt6-translations-l10n
  # The updater's signature check.
  libsodium-dev
  # The sanitizer and fuzzing build.
  clang libclang-rt-14-dev llvm
  # Screenshots under a window manager; the window-road suite asks the X
  # server (xprop, xwininfo) what the window manager shows.
  imagemagick openbox x11-utils
  # The end-to-end script reads the sandbox's catalog.
  curl jq ca-certificates
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${packages[@]}"
