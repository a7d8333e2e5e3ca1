# Shared part of the decoder bridges (sourced). Each bridge keeps the Windows decoder's
# command line and decodes with the system's decoders into a 16-bit PCM WAV at the source's
# rate and channels. The WAV is written to a side file next to the target and renamed onto
# it only when the decoder succeeded, so a failed decode never leaves a file at the target.

# A name a decoder cannot take for an option (or, for ffmpeg, a protocol).
safe_name() {
    case "$1" in
        /*) printf '%s' "$1" ;;
        *) printf './%s' "$1" ;;
    esac
}

fail() {
    printf '%s: %s\n' "$bridge" "$*" >&2
    exit 1
}

# begin_output TARGET: sets $target and $side; the side file goes away on every exit, and
# a signal ends the decoder running with the bridge.
begin_output() {
    target=$(safe_name "$1")
    side="$target.part$$"
    child=
    trap 'rm -f -- "$side"' EXIT
    trap 'stop 129' HUP
    trap 'stop 130' INT
    trap 'stop 143' TERM
}

stop() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
    exit "$1"
}

# run COMMAND...: runs it and gives its exit status. It runs in the background while the
# bridge waits, since a shell defers its traps until a command in the foreground ends: a
# signal to the bridge (the program that started it has ended, or stops the decode) ends
# the decoder at once, not when it has finished.
run() {
    "$@" &
    child=$!
    wait "$child"
    status=$?
    child=
    return "$status"
}

end_output() {
    mv -f -- "$side" "$target" || fail "cannot write $target"
}

# decode_ffmpeg SOURCE: the first audio stream as 16-bit PCM WAV into $side; any decoding
# error fails the whole decode, so a cut or damaged file yields no WAV at all.
decode_ffmpeg() {
    command -v ffmpeg >/dev/null 2>&1 || fail "ffmpeg is not installed"
    run ffmpeg -nostdin -hide_banner -loglevel error -xerror -i "file:$(safe_name "$1")" \
        -map 0:a:0 -map_metadata -1 -fflags +bitexact -c:a pcm_s16le -f wav -y \
        "file:$side" || fail "cannot decode $1"
}
