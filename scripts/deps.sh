#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config ccache python3 clang clang-format libclang-rt-dev lld
          libgtest-dev libgmock-dev libbenchmark-dev
          libjsoncpp-dev libboost-dev libboost-program-options-dev libtinyxml2-dev
          libssl-dev libcurl4-openssl-dev libcpp-httplib-dev
          ffmpeg chromium libpng-dev libx11-dev libxi-dev libxtst-dev xvfb openbox xdg-utils
          libnss3-tools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
