#!/usr/bin/env bash
# Makes the client's 23 WAVE sounds in this folder: the two speaker tones,
# the pager tone and the 20 alert sounds (an attention tone followed by the
# spoken alert name). Output: 16-bit PCM, mono, 22,050 Hz, at most 4 s each.
#
# Needs sox and espeak-ng (Debian: apt-get install -y sox espeak-ng). Only
# whoever remakes the sounds needs them; the build uses the committed files.
# Running it twice gives the same files (no dither, fixed voice and speed).
set -euo pipefail

out_dir=$(cd "$(dirname "$0")" && pwd)
for tool in sox soxi espeak-ng; do
    command -v "$tool" >/dev/null || { echo "make_sounds.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=22050
max_seconds=4
voice=en-us
speed=150   # words per minute
fmt=(-r "$rate" -c 1 -b 16 -e signed-integer)

# note <file> <seconds> <frequency or sweep> [volume]: one faded sine note.
note() {
    local len=$2
    sox -D -n "${fmt[@]}" "$1" synth "$len" sine "$3" vol "${4:-0.5}" fade t 0.01 "$len" 0.02
}

# rest <file> <seconds>: silence.
rest() {
    sox -D -n "${fmt[@]}" "$1" trim 0 "$2"
}

# join <out> <in>...: plays the inputs one after the other.
join() {
    local target=$1
    shift
    sox -D "$@" "${fmt[@]}" "$target"
}

# Attention tones that lead the alert sounds.
# Alarm: three fast high-low pairs, for threats and protective actions.
note "$work/hi.wav" 0.12 960
note "$work/lo.wav" 0.12 770
rest "$work/gap.wav" 0.15
join "$work/alarm.wav" "$work/hi.wav" "$work/lo.wav" "$work/hi.wav" "$work/lo.wav" \
    "$work/hi.wav" "$work/lo.wav" "$work/gap.wav"
# Chime: a two-note ding-dong, for information and all-clear.
note "$work/ding.wav" 0.30 784 0.45
note "$work/dong.wav" 0.40 587 0.45
join "$work/chime.wav" "$work/ding.wav" "$work/dong.wav" "$work/gap.wav"

# speak <file> <text>: the text spoken by espeak-ng, leading and trailing
# silence trimmed, a short pause kept at the end.
speak() {
    espeak-ng -v "$voice" -s "$speed" -w "$work/raw.wav" "$2"
    sox -D "$work/raw.wav" "${fmt[@]}" "$1" \
        silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse pad 0 0.1 norm -1
}

# alert <name> <alarm|chime> <spoken text>
alert() {
    speak "$work/$1.speech.wav" "$3"
    join "$out_dir/$1.wav" "$work/$2.wav" "$work/$1.speech.wav"
}

# Speaker tones played before announcements, and the pager tone.
note "$work/t1a.wav" 0.35 880
note "$work/t1b.wav" 0.35 660
join "$out_dir/SPEAKERTONE1.wav" "$work/t1a.wav" "$work/t1b.wav" "$work/t1a.wav" "$work/t1b.wav"

note "$work/t2a.wav" 0.25 523 0.45
note "$work/t2b.wav" 0.25 659 0.45
note "$work/t2c.wav" 0.25 784 0.45
note "$work/t2d.wav" 0.50 1047 0.45
join "$out_dir/SPEAKERTONE2.wav" "$work/t2a.wav" "$work/t2b.wav" "$work/t2c.wav" "$work/t2d.wav"

note "$work/beep.wav" 0.08 2000 0.4
rest "$work/short.wav" 0.07
join "$out_dir/PAGERTONE.wav" "$work/beep.wav" "$work/short.wav" "$work/beep.wav" \
    "$work/short.wav" "$work/beep.wav"

alert APP_ACTIVE_THREAT alarm "Active threat"
alert APP_AGGRESSION alarm "Aggression"
alert APP_ALL_CLEAR chime "All clear"
alert APP_CAMERA_ACTIVATED chime "Camera activated"
alert APP_CLEAR chime "Clear"
alert APP_DOOR_ENTRY chime "Door entry"
alert APP_DOOR_HELD_OPEN chime "Door held open"
alert APP_EMERGENCY alarm "Emergency"
alert APP_GLASS_BREAK alarm "Glass break"
alert APP_HOLD_IN_CLASSROOM alarm "Hold in classroom"
alert APP_LOCKDOWN alarm "Lockdown"
alert APP_LOCKOUT alarm "Lockout"
alert APP_NOTIFICATION chime "Notification"
alert APP_NURSE_CALL chime "Nurse call"
alert APP_SEVERE_WEATHER alarm "Severe weather"
alert APP_SHELTER_IN_PLACE alarm "Shelter in place"
alert APP_SHOT_DETECTED alarm "Shot detected"
alert APP_SITUATION_REPORT chime "Situation report"

# The emergency tone is a siren only: four rising and falling sweeps.
note "$work/up.wav" 0.375 600:1200
note "$work/down.wav" 0.375 1200:600
join "$out_dir/APP_EMERGENCY_TONE.wav" "$work/up.wav" "$work/down.wav" "$work/up.wav" \
    "$work/down.wav" "$work/up.wav" "$work/down.wav" "$work/up.wav" "$work/down.wav"

# Silence: playing it cuts off whatever sound is playing.
rest "$out_dir/APP_SILENCE.wav" 0.5

# Every sound must be short and in the one format the client expects.
count=0
for f in "$out_dir"/*.wav; do
    count=$((count + 1))
    [ "$(soxi -r "$f")" = "$rate" ] && [ "$(soxi -c "$f")" = 1 ] && [ "$(soxi -b "$f")" = 16 ] ||
        { echo "make_sounds.sh: $f has the wrong format" >&2; exit 1; }
    awk -v d="$(soxi -D "$f")" -v m="$max_seconds" 'BEGIN { exit !(d <= m) }' ||
        { echo "make_sounds.sh: $f is longer than $max_seconds s" >&2; exit 1; }
done
[ "$count" -eq 23 ] || { echo "make_sounds.sh: $count sounds instead of 23" >&2; exit 1; }
echo "make_sounds.sh: 23 sounds in $out_dir"
