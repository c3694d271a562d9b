#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev rsync python3
          libicu-dev libcli11-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
          fonts-dejavu-core
          desktop-file-utils appstream man-db dpkg-dev file exfatprogs exfat-fuse locales
          sshfs openssh-server libtomlplusplus-dev libxxhash-dev "$@")
missing=()
# ccache makes rebuilds cheap; xvfb (with xauth) gives the window a display where none is.
packages+=(ccache xvfb xauth)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi

# The tests read and print numbers and dates under a Russian locale as well.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
