#!/usr/bin/env bash
# Speaks the station's default voice alerts: cam0.wav..cam15.wav and Sen0.wav..Sen7.wav,
# 8000 Hz mono 16-bit: telephone quality is plenty for a spoken alert, and the files stay
# small enough to ship inside the program. Needs espeak-ng and ffmpeg.
set -euo pipefail
cd "$(dirname "$0")"
# Leading and trailing silence cut, so the alert starts at once.
trim="silenceremove=start_periods=1:start_threshold=-45dB,areverse,silenceremove=start_periods=1:start_threshold=-45dB,areverse"
speak() {  # speak <file> <text>
    espeak-ng -v en-us -s 165 -w "$1.tmp.wav" "$2"
    ffmpeg -loglevel error -y -i "$1.tmp.wav" -af "$trim" -ar 8000 -ac 1 -c:a pcm_s16le -fflags +bitexact \
        -flags:a +bitexact -map_metadata -1 "$1"
    rm -f "$1.tmp.wav"
}
for n in $(seq 0 15); do speak "cam$n.wav" "Camera $n alarm."; done
for n in $(seq 0 7); do speak "Sen$n.wav" "Sensor $n alarm."; done
