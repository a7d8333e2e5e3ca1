#!/bin/sh
# Installs the Debian packages that building (and, with "test", testing) needs,
# only those missing. Uses sudo only when not root.
set -eu

build_pkgs="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
libsndfile1-dev libfftw3-dev libcdio-dev libcdio-paranoia-dev flac ffmpeg fonts-dejavu-core"
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev sox lame libcdio-utils cdrdao
vorbis-tools opus-tools fluidsynth fluid-soundfont-gm timgm6mb-soundfont espeak-ng libjmac-java default-jre-headless xvfb xauth imagemagick x11-utils
desktop-file-utils dbus-daemon"

pkgs="$build_pkgs"
[ "${1:-}" = test ] && pkgs="$pkgs $test_pkgs"

missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
