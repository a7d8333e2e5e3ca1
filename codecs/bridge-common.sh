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

# begin_output TARGET: sets $target and $side; the side file goes away on every exit.
begin_output() {
    target=$(safe_name "$1")
    side="$target.part$$"
    trap 'rm -f -- "$side"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

end_output() {
    mv -f -- "$side" "$target" || fail "cannot write $target"
}

# decode_ffmpeg SOURCE: the first audio stream as 16-bit PCM WAV into $side; any decoding
# error fails the whole decode, so a cut or damaged file yields no WAV at all.
decode_ffmpeg() {
    command -v ffmpeg >/dev/null 2>&1 || fail "ffmpeg is not installed"
    ffmpeg -nostdin -hide_banner -loglevel error -xerror -i "file:$(safe_name "$1")" \
        -map 0:a:0 -map_metadata -1 -fflags +bitexact -c:a pcm_s16le -f wav -y \
        "file:$side" || fail "cannot decode $1"
}
