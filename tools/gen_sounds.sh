#!/usr/bin/env bash
# Makes the game's small sound clips with sox: tools/gen_sounds.sh [--out DIR]. The output
# is committed, so run it only after changing a recipe. All clips: 22050 Hz, 16-bit, mono
# (the mixer resamples). sox runs in repeatable mode (-R): its dither and noise are seeded,
# so every run writes the same bytes.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/sounds"
if [ "${1:-}" = "--out" ] && [ -n "${2:-}" ]; then
  out="$2"
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--out DIR]" >&2
  exit 2
fi
mkdir -p "$out"
sox() { command sox -R "$@"; }
fmt=(-r 22050 -b 16 -c 1)

# Short percussive clicks and pops.
sox -n "${fmt[@]}" "$out/ball_hit.wav" synth 0.08 sine 880-440 fade q 0.002 0.08 0.06 gain -6
sox -n "${fmt[@]}" "$out/gate.wav" synth 0.18 sine 660-1320 fade q 0.005 0.18 0.1 gain -8
sox -n "${fmt[@]}" "$out/wall.wav" synth 0.15 brownnoise vol 0.4 lowpass 900 fade q 0.002 0.15 0.12 gain -3
sox -n "${fmt[@]}" "$out/block_pop.wav" synth 0.12 square 300-80 lowpass 2000 fade q 0.002 0.12 0.1 gain -10

# Jingles: a rising and a falling arpeggio.
sox -n "${fmt[@]}" "$out/win_jingle.wav" \
  synth 0.15 pluck C5 : synth 0.15 pluck E5 : synth 0.15 pluck G5 : synth 0.6 pluck C6 gain -6
sox -n "${fmt[@]}" "$out/fail_jingle.wav" synth 0.25 triangle G4 : synth 0.25 triangle Eb4 : synth 0.6 triangle C4 fade q 0.01 0.6 0.3 gain -8

# Screen chimes: the victory and defeat screens open with these; the jingles themselves are
# music, played on the music channels.
sox -n "${fmt[@]}" "$out/screen_win.wav" synth 0.25 sine 1320 sine 1760 fade q 0.005 0.25 0.2 gain -16
sox -n "${fmt[@]}" "$out/screen_fail.wav" synth 0.25 sine 330-220 fade q 0.005 0.25 0.2 gain -14

# Main theme, quieter than the jingles that duck it: a four-bar loop of a bass line under a
# soft pad, with no click at the seam.
sox -n "${fmt[@]}" "$out/main_theme.wav" \
  synth 0.5 pluck C3 : synth 0.5 pluck G3 : synth 0.5 pluck A3 : synth 0.5 pluck E3 \
  : synth 0.5 pluck F3 : synth 0.5 pluck C3 : synth 0.5 pluck F3 : synth 0.5 pluck G3 gain -14 repeat 1
echo "gen_sounds: wrote $(ls "$out" | wc -l) clips to $out"
