#!/bin/sh
# Starts the installed Rotor Duel from anywhere: the game finds its datafiles
# beside its own executable.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/games/rotorduel/rotorduel" "$@"
