#!/usr/bin/env bash
# What a Linux user would write instead of Verrimot, with the tools at hand: zenity for the two
# boxes, xdotool to place, read and click the pointer, aplay for the cues and sleep for the
# waits. The benchmarks run it beside verrimot to have something to measure it against.
#
#     verrimot-peer.sh [SOUNDS]      SOUNDS: the folder with act.wav and deac.wav
#
# It does what Verrimot does, step by step; only the timing is the shell's: each round sleeps
# 2.5 s and then spends whatever its commands take, so the ticks fall later every time.
set -u
sounds=${1:-$(dirname "$0")/../../resources}

notice="You will have 5 seconds to start your video.  Moving the mouse after this message will"
notice+=" deactivate the program."
farewell=$'Verrimot is now deactivated.\n\nThank you for using Verrimot!'

zenity --info --title Verrimot --text "$notice"
sleep 5

eval "$(xdotool getdisplaygeometry --shell)" # WIDTH and HEIGHT of the screen
x=$((WIDTH / 2))
y=$((HEIGHT * 470 / 1080))
xdotool mousemove "$x" "$y"
aplay -q "$sounds/act.wav" &
sleep 1

while true; do
    sleep 2.5
    eval "$(xdotool getmouselocation --shell)" # X, Y, SCREEN and WINDOW under the pointer
    if [ "$X" != "$x" ] || [ "$Y" != "$y" ]; then
        zenity --info --title Verrimot --text "$farewell"
        aplay -q "$sounds/deac.wav" &
        sleep 1.5
        exit 0
    fi
    xdotool click 1
done
