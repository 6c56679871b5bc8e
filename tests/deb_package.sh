#!/usr/bin/env bash
# The package as a user gets it: unpacked into a scratch root, the installed programs tell their
# version, mezzanine-cli converts a clip into a checked DNxHR .mov, and the manual page reads.
# Usage: deb_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for file in usr/bin/mezzanine usr/bin/mezzanine-cli usr/share/man/man1/mezzanine-cli.1.gz \
            usr/share/bash-completion/completions/mezzanine-cli usr/share/applications/dev.quillbeck.Mezzanine.desktop; do
    [ -e "$root/$file" ] || { echo "FAIL: the package has no $file"; exit 1; }
done
# The whole output first: grep -q leaving early would end the program by SIGPIPE.
said=$("$root/usr/bin/mezzanine-cli" --version)
grep -q "^mezzanine-cli " <<< "$said" || { echo "FAIL: mezzanine-cli --version: $said"; exit 1; }
said=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/mezzanine" --version)
grep -q "^mezzanine " <<< "$said" || { echo "FAIL: mezzanine --version: $said"; exit 1; }
man --warnings -l "$root/usr/share/man/man1/mezzanine-cli.1.gz" > /dev/null
cd "$root"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=1 -f lavfi -i sine=duration=1 \
    -c:v libx264 -c:a aac clip.mp4
mkdir out
said=$("$root/usr/bin/mezzanine-cli" --output-dir out clip.mp4 2>&1) || { echo "FAIL: the installed mezzanine-cli: $said"; exit 1; }
grep -q "^Converted 'clip.mp4' to 'out/clip_DR_compatible.mov'" <<< "$said" \
    || { echo "FAIL: the installed mezzanine-cli did not convert: $said"; exit 1; }
[ "$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 out/clip_DR_compatible.mov)" = dnxhd ] \
    || { echo "FAIL: the output is not DNxHR"; exit 1; }
echo "The package installs and converts."
