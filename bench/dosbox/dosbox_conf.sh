# The PC the DOS benches give DOSBox (side_by_side.sh) and the DOSBox in the browser
# (bench/web/emulator.sh): real-mode cycles as DOSBox's default (auto) gives them, the normal
# core; no Sound Blaster, only the OPL2 at 388h, the mixer and the OPL at one rate; the surface
# output; no renice (priority), no PC speaker, Tandy, Disney, GUS, MIDI, joystick or serial
# ports. Sourced; dosbox_conf prints the configuration whose autoexec mounts DRIVE_C as C:, runs
# PROGRAM there and then, when the sixth word is exit, ends DOSBox.
# Usage: dosbox_conf RATE SCALER CAPTURES DRIVE_C PROGRAM [exit]
dosbox_conf() {
  local rate=$1 scaler=$2 captures=$3 drive=$4 program=$5 end=${6:-}
  cat <<EOF
[sdl]
fullscreen=false
output=surface
autolock=false
priority=normal,normal
[dosbox]
machine=svga_s3
captures=$captures
[render]
frameskip=0
aspect=false
scaler=$scaler
[cpu]
core=normal
cycles=fixed 3000
[mixer]
nosound=false
rate=$rate
[sblaster]
sbtype=none
oplmode=opl2
oplrate=$rate
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "$drive"
c:
$program
EOF
  [ "$end" != exit ] || echo exit
}
