#!/bin/sh
# Installs those of the named Debian packages that are absent, and says
# nothing when every one is there.
missing=""
for package in "$@"; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed' ||
    missing="$missing $package"
done
[ -n "$missing" ] || exit 0
echo "installing system packages:$missing"
sudo=$( [ "$(id -u)" = 0 ] || echo sudo )
$sudo apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
