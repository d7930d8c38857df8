#!/bin/sh
# Installs those of the named Debian packages that are absent, and says
# nothing when every one is there. Where there is no dpkg (a manylinux build
# image, say) it checks nothing: there the caller provides the tools.
command -v dpkg-query >/dev/null 2>&1 || exit 0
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
