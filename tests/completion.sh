#!/usr/bin/env bash
# Tab in bash, with the completion the build writes from the table of options: each program's
# own options (those of its --help), the values each option takes, folders only after
# --output-dir, LUTs and folders after --lut, files and folders for sources.
# Usage: completion.sh BIN_DIR COMPLETION_FILE
set -o pipefail
export PATH="$(cd "$1" && pwd):$PATH"
source /usr/share/bash-completion/bash_completion
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir footage && touch clip.mp4 footage/a.mov grade.cube
failed=0

# The words offered for a command line whose last word is being completed.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _mezzanine "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' offered '$got', expected '$want'"
        failed=1
    fi
}

for program in mezzanine-cli mezzanine; do
    expect "--codec" "$program" --cod
    expect "--quality" "$program" --qual
    expect "archive high low medium" "$program" --quality ""
    expect "studio" "$program" --edition s
    expect "resolve upload" "$program" --for ""
    expect "half" "$program" --proxy h
    expect "dnxhr prores" "$program" --codec ""
    expect "prores" "$program" --proxy-codec p
    expect "chrome chromium" "$program" --cookies-from-browser chr
    expect "footage" "$program" --output-dir ""
    expect "clip.mp4 footage grade.cube" "$program" --quality high ""
    expect "footage grade.cube" "$program" --lut ""
    expect "footage grade.cube" "$program" --proxy-lut ""
    expect "timecode timecode,name" "$program" --burn-in t
    expect "" "$program" --from ""
done
expect "--program --proxy --proxy-codec --proxy-lut" mezzanine-cli --pro
expect "" mezzanine-cli --program ""
expect "--jobs" mezzanine-cli --jo
expect "--follow-links" mezzanine-cli --fol
expect "" mezzanine-cli --jobs ""
expect "" mezzanine-cli --watch footage --settle ""
expect "footage" mezzanine-cli --watch ""
# The window takes none of the command line's own.
expect "--proxy --proxy-codec --proxy-lut" mezzanine --pro
expect "" mezzanine --jo
expect "" mezzanine --fol
# What a dash offers is what --help lists, for each program.
for program in mezzanine-cli mezzanine; do
    listed=$(QT_QPA_PLATFORM=offscreen "$program" --help | grep -oE -- '^  (-[a-z?], )?--[a-z][a-z-]*' \
             | grep -oE -- '--[a-z-]+' | sort | tr '\n' ' ' | sed 's/ $//')
    [ -n "$listed" ] || { echo "FAIL: $program --help lists no option"; failed=1; }
    expect "$listed" "$program" --
done
exit $failed
