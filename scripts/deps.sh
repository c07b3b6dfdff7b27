#!/bin/sh
# Installs the Debian packages the build, the demo and the tests need, when missing.
set -e
PKGS="cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libgl-dev \
libsqlite3-dev unixodbc-dev tdsodbc libsqliteodbc libgtest-dev xvfb xauth"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Устанавливаю пакеты:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
