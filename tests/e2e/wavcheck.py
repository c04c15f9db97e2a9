#!/usr/bin/env python3
"""Checks what the game played during a scripted session, from the WAV file
that ALSA wrote in place of a sound card.

Usage: wavcheck.py WAV T_ENTER T_FIRE T_ESC T_EXIT

The times are wall-clock seconds since the game was started: the Enter that
started a match, the fire key pressed in the quiet part of the match, the Esc
that left the match, and the game's exit. The sound card behind the WAV file
is not paced by a clock, so WAV time runs at a steady but unknown multiple of
wall time; the rate is measured from the stretch of engine sound between
Enter and Esc, and the fire key is placed by counting back from the end of
that stretch.

Expected: silence on the menu before the match; the engine loop audible
without a break from the start of the match to the Esc; a burst clearly
louder than the engine shortly after the fire key, with no such burst in the
second before it; silence from the Esc to the end.
"""
import array
import math
import sys
import wave

WINDOW = 0.05          # seconds of WAV per loudness measurement
SILENT = 40            # RMS (16-bit scale) below which a window is silence
AUDIBLE = 150          # RMS above which a window carries sound


def fail(msg, rms=None, lo=0, hi=0):
    print("sound check failed: " + msg)
    if rms is not None:
        lo, hi = max(0, lo), min(len(rms), hi)
        print("loudness from %.2f s to %.2f s of the WAV (RMS per %.2f s): %s"
              % (lo * WINDOW, hi * WINDOW, WINDOW, rms[lo:hi]))
    sys.exit(1)


def loudness(path):
    w = wave.open(path)
    if w.getsampwidth() != 2:
        fail("the WAV file has %d-byte samples, expected 2" % w.getsampwidth())
    rate, channels = w.getframerate(), w.getnchannels()
    data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        data.byteswap()
    step = max(1, int(rate * WINDOW)) * channels
    rms = []
    for i in range(0, len(data) - step + 1, step):
        chunk = data[i:i + step]
        rms.append(int(math.sqrt(sum(x * x for x in chunk) / len(chunk))))
    return rms


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        sys.exit(2)
    path = sys.argv[1]
    t_enter, t_fire, t_esc, t_exit = (float(a) for a in sys.argv[2:])
    try:
        rms = loudness(path)
    except (OSError, EOFError, wave.Error) as e:
        fail("cannot read %s: %s" % (path, e))
    if not rms:
        fail("the WAV file holds no sound at all")
    total = len(rms) * WINDOW
    print("WAV: %.2f s for %.2f s of play (%.2f s of WAV per second)"
          % (total, t_exit, total / t_exit))

    audible = [i for i, v in enumerate(rms) if v > AUDIBLE]
    if not audible:
        fail("nothing audible was played (loudest window RMS %d)" % max(rms))
    first, last = audible[0], audible[-1]

    # The menu before the match is silent.
    if first * WINDOW < 0.3:
        fail("sound already at %.2f s of the WAV, before any match"
             % (first * WINDOW), rms, 0, first + 20)
    # (The window just before the first loud one may hold the engine's first
    # milliseconds: it is not counted.)
    if max(rms[:first - 1]) > SILENT:
        fail("the menu before the match is not silent", rms, 0, first + 5)

    # The engine runs without a break from match start to Esc.
    span = rms[first:last + 1]
    gaps = [i for i, v in enumerate(span) if v <= AUDIBLE]
    if len(gaps) > max(2, len(span) // 30):
        fail("the engine sound breaks off during the match: %d of %d windows "
             "are quiet" % (len(gaps), len(span)), rms, first + gaps[0] - 10,
             first + gaps[0] + 30)
    engine = sorted(span)[len(span) // 2]
    rate = (last - first) * WINDOW / (t_esc - t_enter)
    print("engine: %.2f s to %.2f s of the WAV, median RMS %d; "
          "%.2f s of WAV per second of match" % (first * WINDOW, last * WINDOW, engine, rate))
    if rate <= 0:
        fail("the match left no sound between Enter and Esc")

    # After Esc: silence to the end, for a stretch that fits the time spent on
    # the menu before quitting.
    # (The window right after the last loud one may hold the engine's final
    # few milliseconds, cut off part way through it: it is not counted.)
    tail = rms[last + 2:]
    expected_tail = (t_exit - t_esc) * rate
    if len(tail) * WINDOW < 0.3 * expected_tail:
        fail("only %.2f s of silence after the match; the %.1f s on the menu "
             "should give about %.2f s" % (len(tail) * WINDOW, t_exit - t_esc, expected_tail),
             rms, last - 20, len(rms))
    if tail and max(tail) > SILENT:
        fail("sound after the engine stopped (the menu should be silent)",
             rms, last, len(rms))

    # The shot: a burst after the fire key, none in the second before it.
    fire = last - (t_esc - t_fire) * rate / WINDOW
    per_second = rate / WINDOW
    before = rms[max(first, int(fire - 1.3 * per_second)):int(fire - 0.35 * per_second)]
    after = rms[int(fire - 0.25 * per_second):min(last + 1, int(fire + 1.0 * per_second))]
    if len(before) < 3 or len(after) < 3:
        fail("the fire key at %.2f s falls outside the engine sound" % t_fire)
    quiet = sorted(before)[len(before) // 2]
    print("fire key at about %.2f s of the WAV: RMS %d before, loudest %d after"
          % (fire * WINDOW, quiet, max(after)))
    if max(before) > 1.4 * quiet + SILENT:
        fail("a loud burst in the second before the fire key (RMS %d over %d)"
             % (max(before), quiet), rms, int(fire) - 30, int(fire) + 30)
    if max(after) < 1.6 * quiet + AUDIBLE:
        fail("no shot heard after the fire key: loudest RMS %d against %d "
             "before it" % (max(after), quiet), rms, int(fire) - 30, int(fire) + 30)
    print("sound ok")


main()
