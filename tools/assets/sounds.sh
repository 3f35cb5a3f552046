#!/usr/bin/env bash
# Sound recipes: every effect and both loops, synthesised with sox.
# usage: sounds.sh WORKDIR OUTDIR   (OUTDIR receives the .mp3 files)
#
# All noise comes from sox's repeatable mode (-R), so a rebuild gives the same
# samples.  Working files are 32-bit float so nothing is dithered until the
# final 16-bit hand-over to lame.
set -euo pipefail
W=$1
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$W" "$OUT"
RATE=44100
FL=(-e floating-point -b 32)

# gen OUT.wav EFFECTS...  : synthesise from nothing (mono)
# sox chatter that is expected here (a zero-length pad, trims past a reverb
# tail) is dropped; anything else is shown with the file it came from.
quiet() { grep -v "pads not applied\|End position is after expected end\|position(s) not reached" | sed "s|^|[$1] |" >&2 || true; }
# The synth runs at full scale, so gen() slips in "gain -10" ahead of the first
# filter or envelope to leave headroom; the final level is set in finish().
gen() {
  local o=$1; shift; local args=() done=0
  for a in "$@"; do
    case "$a" in
      highpass|lowpass|bandpass|equalizer|fade|overdrive|tremolo|bend|reverb|trim)
        if [ $done = 0 ]; then args+=(gain -10); done=1; fi ;;
    esac
    args+=("$a")
  done
  sox -R -r $RATE -c 1 -n "${FL[@]}" "$W/$o" "${args[@]}" 2>&1 | quiet "$o"
}
# fx IN.wav OUT.wav EFFECTS...
# sox's overdrive biases its input (the "colour") and removes the offset with
# a DC blocker that starts cold, so a sound would open on a step: a click.
# Each overdrive below therefore runs over 50 ms of silence first
# (pad 0.05 ... trim 0.05), and the blocker has settled by the first sample.
fx() { local i=$1 o=$2; shift 2; sox -R "$W/$i" "${FL[@]}" "$W/$o" gain -6 "$@" 2>&1 | quiet "$o"; }
# mixn OUT.wav IN1.wav VOL1 IN2.wav VOL2 ...  : mix files, each with a volume
mixn() {
  local o=$1; shift; local args=()
  while [ $# -gt 0 ]; do args+=(-v "$(python3 -c "print($2 * 0.5)")" "$W/$1"); shift 2; done
  sox -R -m "${args[@]}" "${FL[@]}" "$W/$o"
}
# cat OUT.wav IN...        : play files one after another
catn() { local o=$1; shift; local args=(); for i in "$@"; do args+=("$W/$i"); done
  sox -R "${args[@]}" "${FL[@]}" "$W/$o"; }
# slot OUT.wav SAMPLES IN  : fit a sound into exactly SAMPLES (pad/cut)
slot() { silence _slot_sil.wav "$2"
  sox -R -m -v 1 "$W/$3" -v 1 "$W/_slot_sil.wav" "${FL[@]}" "$W/$1" trim 0 "$2s"; }
silence() { gen "$1" trim 0 "$2s"; }
# finish NAME MODE KBPS [effect|loop|music] : shape the ends, level, encode
# (level.py; an effect unless told otherwise)
finish() {
  python3 "$HERE/level.py" "${4:-effect}" "$W/$1.wav" "$W/$1" "$OUT/$1.mp3" "$2" "$3"
}

# ------------------------------------------------------------ effects ---
# bullet_fire: a dry gun pop
gen bf_n.wav synth 0.14 whitenoise highpass 400 lowpass 6000 fade q 0.001 -0 0.13
gen bf_t.wav synth 0.10 sine 190-55 fade q 0.001 -0 0.09
mixn bf.wav bf_n.wav 0.8 bf_t.wav 1.0
fx bf.wav bullet_fire.wav pad 0.05 overdrive 8 trim 0.05 fade q 0 -0 0.12
finish bullet_fire m 96

# bullet_receive: a dull hit thud
gen br_t.wav synth 0.22 sine 120-42 fade q 0.001 -0 0.2
gen br_n.wav synth 0.08 brownnoise lowpass 1400 fade q 0.001 -0 0.07
mixn br.wav br_t.wav 1.0 br_n.wav 0.7
fx br.wav bullet_receive.wav pad 0.05 overdrive 5 trim 0.05 lowpass 3000
finish bullet_receive m 96

# carnage: a wet splat, wobbling and squelching down
gen ca_n.wav synth 0.38 brownnoise lowpass 1800 highpass 120 tremolo 27 70 fade q 0.002 -0 0.34
gen ca_s.wav synth 0.3 sine 520-90 fade q 0.003 -0 0.28 tremolo 31 60
mixn carnage.wav ca_n.wav 1.0 ca_s.wav 0.45
finish carnage m 96

# change_weapon: a rising power-up with a sparkle on top
gen cw_a.wav synth 0.42 square 260-1040 lowpass 3200 tremolo 22 40 fade q 0.005 -0 0.12
gen cw_b.wav synth 0.42 sine 520-2080 fade q 0.005 -0 0.15
mixn change_weapon.wav cw_a.wav 0.6 cw_b.wav 0.5
finish change_weapon m 96

# coin: bright two-note chime (B5 then E6)
gen co_1.wav synth 0.07 sine 987.77 sine mix 1975.5 fade q 0.002 -0 0.05
gen co_2.wav synth 0.34 sine 1318.51 fade q 0.002 -0 0.32
gen co_2b.wav synth 0.34 sine 2637.02 fade q 0.002 -0 0.2
mixn co_2m.wav co_2.wav 1.0 co_2b.wav 0.35
catn coin.wav co_1.wav co_2m.wav
finish coin m 96

# explode: a deep blast with a rumbling tail (~1 s)
gen ex_n.wav synth 1.1 brownnoise lowpass 700 lowpass 500 fade q 0.003 -0 1.05
gen ex_c.wav synth 0.25 whitenoise lowpass 3500 fade q 0.001 -0 0.24
gen ex_t.wav synth 0.5 sine 85-28 fade q 0.002 -0 0.48
mixn ex_m.wav ex_n.wav 1.0 ex_c.wav 0.5 ex_t.wav 1.0
fx ex_m.wav explode.wav pad 0.05 overdrive 12 trim 0.05 lowpass 2500 \
    pad 0 0.2 reverb 30 50 60 trim 0 1.15 fade q 0 1.15 0.35
finish explode m 96

# frict: metal grinding against metal (~0.6 s)
gen fr_n.wav synth 0.6 whitenoise bandpass 3200 2q tremolo 41 85
gen fr_s.wav synth 0.6 sawtooth 190 synth 0.6 sine fmod 57 sawtooth mix 271 bandpass 1500 1q
mixn fr_m.wav fr_n.wav 1.0 fr_s.wav 0.6
fx fr_m.wav frict.wav pad 0.05 overdrive 6 trim 0.05 highpass 500 fade q 0.02 -0 0.15
finish frict m 96

# missile_launch: a hissing whoosh that rises and drifts off (~0.6 s)
gen ml_n.wav synth 0.62 pinknoise bandpass 900 1.2q bend 0,900,0.35 fade h 0.03 -0 0.35
gen ml_r.wav synth 0.62 brownnoise lowpass 300 fade h 0.01 -0 0.5
mixn missile_launch.wav ml_n.wav 1.0 ml_r.wav 0.6
finish missile_launch m 96

# new_high_score: a short brassy fanfare (~1.5 s)
note() { # note OUT FREQ LEN  (brassy tone)
  gen "$1" synth "$3" sawtooth "$2" synth "$3" sawtooth mix "$(python3 -c "print($2*1.006)")" \
      lowpass 2400 lowpass 3600 fade h 0.015 -0 0.06
}
note hs_1.wav 523.25 0.13
note hs_2.wav 659.25 0.13
note hs_3.wav 783.99 0.13
gen hs_4a.wav synth 0.95 sawtooth 1046.5 synth 0.95 sawtooth mix 1052.8 synth 0.95 sine fmod 5.5 \
    lowpass 2600 fade h 0.02 -0 0.5
gen hs_4b.wav synth 0.95 sawtooth 523.25 lowpass 1500 fade h 0.02 -0 0.5
mixn hs_4.wav hs_4a.wav 0.8 hs_4b.wav 0.5
catn hs_run.wav hs_1.wav hs_2.wav hs_3.wav hs_4.wav
fx hs_run.wav new_high_score.wav pad 0 0.3 reverb 35 50 50 trim 0 1.5 fade q 0 1.5 0.25
finish new_high_score m 96

# notice: a soft bell
gen no_a.wav synth 0.48 sine 880 fade q 0.005 -0 0.46
gen no_b.wav synth 0.48 sine 1318.5 fade q 0.005 -0 0.3
mixn no_m.wav no_a.wav 1.0 no_b.wav 0.4
fx no_m.wav notice.wav pad 0 0.1 reverb 40 60 40 trim 0 0.5 fade q 0 0.5 0.12
finish notice m 96

# pick: quick pick-up blip
gen pick.wav synth 0.11 square 620-1500 lowpass 4000 fade q 0.002 -0 0.06
finish pick m 96

# punishment: a two-tone alarm (~1 s)
gen pu_h.wav synth 0.25 square 740 lowpass 2500 fade q 0.005 -0 0.01
gen pu_l.wav synth 0.25 square 520 lowpass 2500 fade q 0.005 -0 0.01
catn punishment.wav pu_h.wav pu_l.wav pu_h.wav pu_l.wav
finish punishment m 96

# purchased: register "ka" click then a bright "ching" (E6 + C7)
gen pc_k.wav synth 0.05 whitenoise bandpass 2500 1q fade q 0.001 -0 0.045
gen pc_a.wav synth 0.5 sine 1318.5 fade q 0.002 -0 0.48
gen pc_b.wav synth 0.5 sine 2093 fade q 0.002 -0 0.4
gen pc_c.wav synth 0.5 sine 3136 fade q 0.002 -0 0.25
mixn pc_ch.wav pc_a.wav 0.7 pc_b.wav 0.6 pc_c.wav 0.3
gen pc_gap.wav trim 0 0.04
catn purchased.wav pc_k.wav pc_gap.wav pc_ch.wav
finish purchased m 96

# select_heli: an air swish
gen select_heli.wav synth 0.32 pinknoise highpass 900 bandpass 2200 0.8q bend 0,-700,0.3 fade h 0.1 -0 0.2
finish select_heli m 96

# select_off / select_on: a low and a high click
gen so_t.wav synth 0.05 sine 260-160 fade q 0.001 -0 0.045
gen so_n.wav synth 0.012 brownnoise lowpass 1200 fade q 0 -0 0.01
mixn select_off.wav so_t.wav 1.0 so_n.wav 0.6
finish select_off m 96
gen sn_t.wav synth 0.045 sine 1300-1700 fade q 0.001 -0 0.04
gen sn_n.wav synth 0.01 whitenoise highpass 3000 fade q 0 -0 0.009
mixn select_on.wav sn_t.wav 1.0 sn_n.wav 0.5
finish select_on m 96

# ---------------------------------------------------------------- loops ---
# Both loops are built the same way: one period of dry material, exactly N
# samples, is laid down three times; every effect with memory (filters,
# reverb) runs over the triple and the middle period is kept.  The waveform
# is therefore exactly periodic and the file is seamless end-to-start.
# every layer of a loop must be exactly one period long
expect_len() {
  local n; n=$(soxi -s "$W/$1")
  [ "$n" = "$2" ] || { echo "sounds.sh: $1 has $n samples, want $2" >&2; exit 1; }
}
triple_mid() { # triple_mid IN.wav OUT.wav N EFFECTS...
  local i=$1 o=$2 n=$3; shift 3
  sox -R "$W/$i" "$W/$i" "$W/$i" "${FL[@]}" "$W/$o" "$@" trim "${n}s" "${n}s"
}

# fan: rotor loop, 1.5 s; the blade chop repeats at 10 Hz (15 chops of 4410 samples)
FN=66150
CH=4410
gen fan_env1.wav synth ${CH}s sine 0 0 25 fade h 0.006 -0 3700s
catn fan_env.wav $(for i in $(seq 15); do echo fan_env1.wav; done)
gen fan_noise.wav synth ${FN}s brownnoise
sox -R -T "$W/fan_noise.wav" "$W/fan_env.wav" "${FL[@]}" "$W/fan_chop.wav"
# body thump under each chop
gen fan_th1.wav synth ${CH}s sine 70 fade q 0.003 -0 3000s
catn fan_thump.wav $(for i in $(seq 15); do echo fan_th1.wav; done)
# turbine whine: whole numbers of cycles per period (1620 Hz, 3240 Hz)
gen fan_whine.wav synth ${FN}s sine 1620 synth ${FN}s sine mix 3240 synth ${FN}s sine amod 2 50
gen fan_hiss.wav synth ${FN}s pinknoise
expect_len fan_chop.wav $FN; expect_len fan_thump.wav $FN; expect_len fan_whine.wav $FN
mixn fan_dry.wav fan_chop.wav 0.5 fan_thump.wav 0.25 fan_whine.wav 0.025 fan_hiss.wav 0.03
triple_mid fan_dry.wav fan.wav $FN lowpass 2400 equalizer 140 1q 4
finish fan m 112 loop

# zombies_horde: 90 BPM, 12 bars of 4/4 in D minor = exactly 32 s
E8=14700              # samples per eighth note
BAR=$((E8 * 8))
MN=$((BAR * 12))
CHORDS=(Dm Dm Bb Bb Gm Gm A A Dm Bb Gm A)
declare -A ROOT=([Dm]=73.42 [Bb]=58.27 [Gm]=49.00 [A]=55.00)
declare -A PAD=([Dm]="146.83 174.61 220.00 293.66" [Bb]="116.54 146.83 174.61 233.08"
                [Gm]="98.00 116.54 146.83 196.00" [A]="110.00 138.59 164.81 220.00")
# bass pulse: eighth-note saw plucks on the root, octave jump on the 7th
for c in Dm Bb Gm A; do
  r=${ROOT[$c]}; r2=$(python3 -c "print($r*2)")
  gen "b_${c}.wav" synth ${E8}s sawtooth "$r" lowpass 420 fade q 0.003 -0 10000s
  gen "b_${c}_o.wav" synth ${E8}s sawtooth "$r2" lowpass 600 fade q 0.003 -0 10000s
  catn "bar_b_${c}.wav" b_${c}.wav b_${c}.wav b_${c}.wav b_${c}.wav b_${c}.wav b_${c}.wav b_${c}_o.wav b_${c}.wav
  # pad: four detuned saws, slow swell over the bar
  set -- ${PAD[$c]}
  gen "p_${c}.wav" synth ${BAR}s sawtooth "$1" synth ${BAR}s sawtooth mix "$2" \
      synth ${BAR}s sawtooth mix "$3" synth ${BAR}s sawtooth mix "$4" \
      synth ${BAR}s sawtooth mix "$(python3 -c "print($1*1.005)")" \
      synth ${BAR}s sawtooth mix "$(python3 -c "print($3*0.995)")" \
      lowpass 900 lowpass 1300 fade h 0.35 -0 0.9
done
catn m_bass.wav $(for c in "${CHORDS[@]}"; do echo "bar_b_${c}.wav"; done)
catn m_pad.wav $(for c in "${CHORDS[@]}"; do echo "p_${c}.wav"; done)
# drums: kick on 1 and 3 (and a pickup on the last eighth), metal clank on 2 and 4, ticks between
gen d_kick0.wav synth 0.16 sine 150-42 fade q 0.002 -0 0.15
slot d_kick.wav $E8 d_kick0.wav
gen d_clank0.wav synth 0.2 sine 540 sine mix 873 synth 0.2 sine mix 1342 fade q 0.001 -0 0.19
gen d_snn0.wav synth 0.16 whitenoise bandpass 1800 0.7q fade q 0.001 -0 0.15
mixn d_cl0.wav d_clank0.wav 0.5 d_snn0.wav 0.8
slot d_clank.wav $E8 d_cl0.wav
gen d_tick0.wav synth 0.03 whitenoise gain -6 highpass 6000 fade q 0 -0 0.028
slot d_tick.wav $E8 d_tick0.wav
silence d_rest.wav $E8
mixn d_kt.wav d_kick.wav 0.8 d_tick.wav 0.4
catn bar_d.wav d_kick.wav d_tick.wav d_clank.wav d_tick.wav d_kick.wav d_tick.wav d_clank.wav d_kt.wav
catn bar_d0.wav d_rest.wav d_rest.wav d_rest.wav d_rest.wav d_rest.wav d_rest.wav d_rest.wav d_rest.wav
catn m_drums.wav bar_d.wav bar_d.wav bar_d.wav bar_d.wav bar_d.wav bar_d.wav bar_d.wav bar_d.wav \
     bar_d.wav bar_d.wav bar_d.wav bar_d.wav
# melody: plucked bells; each entry is  eighths:frequency  (0 = rest)
MEL=(2:440 2:587.33 4:698.46 2:659.26 2:587.33 4:440
     2:466.16 2:587.33 4:698.46 2:783.99 2:698.46 4:587.33
     2:392 2:466.16 4:587.33 2:523.25 2:466.16 4:392
     2:440 2:554.37 4:659.26 2:783.99 2:698.46 4:659.26
     2:698.46 2:659.26 4:587.33
     3:698.46 1:587.33 4:466.16
     2:783.99 2:698.46 4:587.33
     2:659.26 2:554.37 4:440)
parts=()
i=0
for ev in "${MEL[@]}"; do
  len=$(( ${ev%%:*} * E8 )); fr=${ev##*:}
  gen "mel_$i.wav" synth ${len}s pluck "$fr" synth ${len}s sine mix "$(python3 -c "print($fr*2)")" \
      fade q 0.002 -0 "$((len - 200))s"
  parts+=("mel_$i.wav"); i=$((i + 1))
done
catn m_mel.wav "${parts[@]}"
# groans: two zombie moans, slurring down, rough and nasal
gen gr0.wav synth 2.2 sawtooth 96-68 synth 2.2 sine fmod 6 tremolo 13 55 \
    highpass 140 equalizer 520 1q 10 equalizer 1150 1.5q 6 lowpass 2200 overdrive 6 fade h 0.5 -0 1.0
gen gr1.wav synth 1.8 sawtooth 84-61 synth 1.8 sine fmod 5 tremolo 11 60 \
    highpass 140 equalizer 480 1q 10 equalizer 980 1.5q 6 lowpass 2000 overdrive 6 fade h 0.4 -0 0.9
sox -R "$W/gr0.wav" "${FL[@]}" "$W/gr0d.wav" pad "$((BAR * 2 + E8 * 2))s"
sox -R "$W/gr1.wav" "${FL[@]}" "$W/gr1d.wav" pad "$((BAR * 8 + E8 * 5))s"
slot gr0p.wav $MN gr0d.wav
slot gr1p.wav $MN gr1d.wav
# low pedal drone on D, a whole number of cycles in 32 s (2350 / 32 Hz)
gen m_drone.wav synth ${MN}s sine 73.4375 synth ${MN}s triangle mix 146.875
for t in m_bass m_pad m_drums m_mel gr0p gr1p m_drone; do expect_len $t.wav $MN; done
mixn m_dry.wav m_bass.wav 0.25 m_pad.wav 0.28 m_drums.wav 0.3 m_mel.wav 0.2 \
     gr0p.wav 0.25 gr1p.wav 0.25 m_drone.wav 0.025
triple_mid m_dry.wav zombies_horde.wav $MN channels 2 gain -3 reverb 45 50 80 100 0 -2 highpass 30
finish zombies_horde j 128 music
