#!/usr/bin/env bash
# Tab in bash: the options of both programs (from their --help), the values each option
# takes, folders only after --output-dir, files and folders for sources.
# Usage: completion.sh BIN_DIR COMPLETION_FILE
set -o pipefail
export PATH="$(cd "$1" && pwd):$PATH"
source /usr/share/bash-completion/bash_completion
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir footage && touch clip.mp4 footage/a.mov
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
    expect "--proxy --proxy-codec" "$program" --pro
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
    expect "clip.mp4 footage" "$program" --quality high ""
    expect "" "$program" --from ""
done
expect "--jobs" mezzanine-cli --jo
exit $failed
