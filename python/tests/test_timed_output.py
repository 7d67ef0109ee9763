"""Card.ramp and Card.play on the simulated card: the codes in the trace, in
order, and what is refused before anything is written. Rates are high so the
runs are short; nothing here depends on how late an update is."""

from __future__ import annotations

import dataclasses
import json
import math
import os
import re
import signal
import subprocess
import sys
import threading

import pytest

from conftest import child_env
from k40x import Card, Interrupted
from k40x.timing.kernel import KernelTimingRefused

BASE = 0x2C0


def channel_codes(space) -> list[tuple[int, int]]:
    """(channel, code) of every analog write, checking each is high byte then low byte."""
    trace = space.trace()
    assert len(trace) % 2 == 0
    codes = []
    for high, low in zip(trace[::2], trace[1::2]):
        assert (high.kind, low.kind, low.port) == ("W", "W", high.port + 1)
        codes.append(((high.port - BASE) // 2, (high.value & 0x0F) << 8 | low.value))
    return codes


# The steps are computed in single precision from the step index, as
# `k40x ramp` computes them; these codes are what it writes for the same
# arguments (code = trunc((volts + offset) * codes per volt)).
@pytest.mark.parametrize("family, channel, arguments, codes", [
    ("K408", 3, dict(start=0, stop=1, rate=100, update_hz=1000, range="0..10"),
     [0, 40, 81, 122, 163, 204, 245, 286, 327, 368, 409]),
    # Downwards, across zero.
    ("K406", 5, dict(start=2, stop=-2, rate=8000, update_hz=10000, range="-5..5"),
     [2866, 2538, 2211, 1883, 1556, 1228]),
    # 3.3 updates' worth: rounded up to 4 even steps, never faster than asked.
    ("K408", 0, dict(start=0, stop=1, rate=3000, update_hz=10000, range="0..5"),
     [0, 204, 409, 614, 819]),
    # 0.3 V is a hair above 0.3 as a single: that adds no step.
    ("K406", 1, dict(start=0, stop=0.3, rate=1000, update_hz=10000, range=3),
     [2047, 2067, 2088, 2108]),
    ("K408", 2, dict(start=9.3, stop=1.7, rate=7000, update_hz=9000, range="0..10"),
     [3808, 3497, 3185, 2874, 2563, 2252, 1941, 1629, 1318, 1007, 696]),
    ("K406", 4, dict(start=-9.99, stop=9.99, rate=33333, update_hz=3333.3, range="-10..10"),
     [2, 2047, 4092]),
    ("K408", 7, dict(start=4.5, stop=4.5, rate=1, range="0..5"), [3685]),  # at the default 100 Hz
])
def test_ramp_writes_the_same_codes_as_the_tool(sim_card, family, channel, arguments, codes):
    report = Card(family, BASE).ramp(channel, **arguments)
    assert channel_codes(sim_card) == [(channel, code) for code in codes]
    assert (report.updates, report.stopped) == (len(codes), False)


def generator(rows):
    yield from rows


# Channels 2 and 0 of a K406 in 0..5 (819 codes per volt).
ROWS = [[1.5, 2], (-0.0, 0.001), [5, 4.999]]
ROW_CODES = [(2, 1228), (0, 1638), (2, 0), (0, 0), (2, 4095), (0, 4094)]


@pytest.mark.parametrize("rows, loop, codes, spin_us", [
    (ROWS, 2, ROW_CODES * 2, "auto"),
    (tuple(ROWS), 1, ROW_CODES, 0),  # sleeping all the way
    (generator(ROWS), 1, ROW_CODES, 1_000_000),  # waiting on the clock all the time
])
def test_play_writes_every_row_in_order(sim_card, rows, loop, codes, spin_us):
    report = Card("K406", BASE).play(rows, hz=10000, channels=(2, 0), range="0..5", loop=loop,
                                     spin_us=spin_us)
    assert channel_codes(sim_card) == codes
    assert report.updates == len(codes) // 2


# Where the driver does not serve the card, auto times the rows in this
# process, as process does.
@pytest.mark.parametrize("timing", ["auto", "process"])
def test_auto_timing_falls_back_to_the_process_on_the_simulated_card(sim_card, timing):
    report = Card("K406", BASE).play(ROWS, hz=10000, channels=(2, 0), range="0..5", timing=timing)
    assert channel_codes(sim_card) == ROW_CODES
    assert report.timing == "process" and "timing" not in report.to_dict()


@pytest.mark.parametrize("call, error, message", [
    (lambda c: c.play([[1, 2], [3, 4], [5, 6, 7]], hz=1000, channels=(0, 1), range="0..5"),
     ValueError, "row 3: expected 2 values, one per channel, got 3"),
    (lambda c: c.play([[1, 2], [3, "4"]], hz=1000, channels=(0, 1), range="0..5"),
     TypeError, "row 2, column 2: must be volts"),
    (lambda c: c.play([[1, 2], [3, 4], [5, 5.01]], hz=1000, channels=(0, 1), range="0..5"),
     ValueError, "row 3, column 2: 5.01 is outside the range 0..5 V"),
    (lambda c: c.play([[1], [math.nan]], hz=1000, channels=[0], range="0..5"),
     ValueError, "row 2, column 1: nan is outside"),
    (lambda c: c.play([1.0, 2.0], hz=1000, channels=[0], range="0..5"),
     TypeError, "row 1 must be a sequence of volts"),
    (lambda c: c.play([], hz=1000, channels=[0], range="0..5"), ValueError, "no rows to play"),
    (lambda c: c.play([[1, 2]], hz=1000, channels=(0, 6), range="0..5"),
     ValueError, "channel 6: the K406 has channels 0..5"),
    (lambda c: c.play([[1, 2]], hz=1000, channels=(1, 1), range="0..5"), ValueError, "distinct"),
    (lambda c: c.play([[1]], hz=1000, channels=0, range="0..5"), TypeError, "channels must be"),
    (lambda c: c.play([[1]], hz=1000, channels=[0], range="0..5", loop=0), ValueError, "loop"),
    (lambda c: c.play(generator([[1]]), hz=1000, channels=[0], range="0..5", loop=2),
     ValueError, "loop needs a collection"),
    (lambda c: c.play([[1]], hz=0, channels=[0], range="0..5"), ValueError, "hz must be"),
    (lambda c: c.play([[1]], hz=10001, channels=[0], range="0..5"), ValueError, "hz must be"),
    (lambda c: c.play([[1]], hz=math.nan, channels=[0], range="0..5"), ValueError, "hz must be"),
    (lambda c: c.play([[1]], hz="1000", channels=[0], range="0..5"), TypeError, "hz must be"),
    (lambda c: c.play([[1]], hz=1000, channels=[0], range="0..7"), ValueError, "range"),
    (lambda c: c.play([[1]], hz=1000, channels=[0], range=4), ValueError, "range config code 4"),
    (lambda c: c.ramp(0, start=0, stop=5, rate=0, range="0..5"), ValueError, "rate must be"),
    (lambda c: c.ramp(0, start=0, stop=5, rate=2e6, range="0..5"), ValueError, "rate must be"),
    (lambda c: c.ramp(0, start=0, stop=5, rate=1, update_hz=1e5, range="0..5"),
     ValueError, "update_hz must be"),
    (lambda c: c.ramp(0, start=0, stop=5.5, rate=1, range="0..5"),
     ValueError, "stop 5.5 is outside the range 0..5 V"),
    (lambda c: c.ramp(0, start=-0.01, stop=5, rate=1, range="0..5"), ValueError, "start -0.01"),
    (lambda c: c.ramp(0, start="0", stop=5, rate=1, range="0..5"), TypeError, "start must be volts"),
    (lambda c: c.ramp(6, start=0, stop=1, rate=1, range="0..5"),
     ValueError, "channel 6: the K406 has channels 0..5"),
    (lambda c: c.ramp(0, start=0, stop=1, rate=1, range="0..5", realtime="always"),
     ValueError, "realtime must be"),
    (lambda c: c.ramp(0, start=0, stop=1, rate=1, range="0..5", spin_us=1_000_001),
     ValueError, "spin_us must be microseconds"),
    (lambda c: c.play([[1]], hz=1000, channels=[0], range="0..5", spin_us=0.5), TypeError, "spin_us must be"),
    (lambda c: c.play([[1]], hz=1000, channels=[0], range="0..5", spin_us="fast"), TypeError, "spin_us must be"),
    # Only the kernel driver has a timer; the simulated card has none.
    (lambda c: c.play([[1]], hz=1000, channels=[0], range="0..5", timing="kernel"),
     KernelTimingRefused, "nothing written: the simulated card"),
    (lambda c: c.play(generator([[1]]), hz=1000, channels=[0], range="0..5", timing="kernel"),
     KernelTimingRefused, "nothing written: the simulated card"),
    (lambda c: c.ramp(0, start=0, stop=1, rate=1, range="0..5", timing="kernel"),
     KernelTimingRefused, "nothing written: the simulated card"),
    (lambda c: c.ramp(0, start=0, stop=1, rate=1, range="0..5", timing="driver"), ValueError, "timing must be"),
])
def test_bad_input_is_refused_with_nothing_written(sim_card, call, error, message):
    with pytest.raises(error, match=message):
        call(Card("K406", BASE))
    assert sim_card.access_count == 0


@pytest.mark.parametrize("bad, error, message", [
    ([5, "x"], TypeError, "row 3, column 2: must be volts"),
    ([5, 11], ValueError, "row 3, column 2: 11 is outside the range 0..10 V"),
    ([5], ValueError, "row 3: expected 2 values"),
])
def test_an_iterator_stops_at_its_bad_row(sim_card, bad, error, message):
    taken = []

    def rows():
        for row in ([1, 2], [3, 4], bad, [7, 8]):
            taken.append(row)
            yield row

    with pytest.raises(error, match=message) as raised:
        Card("K406", BASE).play(rows(), hz=10000, channels=(0, 1), range="0..10")
    assert channel_codes(sim_card) == [(0, 409), (1, 819), (0, 1228), (1, 1638)]
    assert taken == [[1, 2], [3, 4], bad]
    assert "the outputs as last written: 2 updates at 10000 Hz" in raised.value.__notes__[0]


def test_ctrl_c_between_rows_stops_with_the_report(sim_card):
    def rows():
        yield [1, 2]
        yield [3, 4]
        signal.raise_signal(signal.SIGINT)
        yield [5, 6]

    with pytest.raises(Interrupted) as raised:
        Card("K406", BASE).play(rows(), hz=10000, channels=(0, 1), range="0..10")
    assert isinstance(raised.value, KeyboardInterrupt)
    assert channel_codes(sim_card) == [(0, 409), (1, 819), (0, 1228), (1, 1638)]
    report = raised.value.report
    assert (report.updates, report.stopped) == (2, True)
    assert str(report).endswith(", stopped by Ctrl-C")
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_ctrl_c_ends_the_wait_for_the_next_deadline(sim_card):
    # The next deadline is 20 s away; Ctrl-C comes from another thread while
    # the run waits for it (or still prepares it): either way one update.
    def rows():
        yield [1]
        threading.Thread(target=os.kill, args=(os.getpid(), signal.SIGINT)).start()
        yield [2]

    with pytest.raises(Interrupted) as raised:
        Card("K408", BASE).play(rows(), hz=0.05, channels=[7], range="0..10")
    assert channel_codes(sim_card) == [(7, 409)]
    assert raised.value.report.updates == 1


# A program of its own, as a user runs one: an uncaught Ctrl-C ends it as
# the k40x tool ends, the report once on stderr, 130 in a shell.
PLAYS_UNTIL_CTRL_C = """
import signal, sys
import k40x
# As a terminal starts it, whatever this test's own process ignores.
signal.signal(signal.SIGINT, signal.default_int_handler)

def rows():
    yield [1]
    print("playing", flush=True)
    while True:
        yield [2]

k40x.Card("K408", 0x2C0).play(rows(), hz=100, channels=[7], range="0..10")
"""


def test_an_uncaught_ctrl_c_ends_the_program_with_the_report_once(sim_card):
    program = subprocess.Popen([sys.executable, "-c", PLAYS_UNTIL_CTRL_C], env=child_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert program.stdout.readline() == "playing\n"  # the run is under way
    program.send_signal(signal.SIGINT)
    _, stderr = program.communicate(timeout=30)
    assert program.returncode == -signal.SIGINT, stderr
    assert re.fullmatch(r"k40x: \d+ updates at 100 Hz, .*, stopped by Ctrl-C\n", stderr), stderr
    # The outputs stay as last written: the first row, or the second if it went out first.
    assert sim_card.card("K408", BASE).code(7) in (409, 819)


def test_report_has_the_tools_json_fields(sim_card):
    report = Card("K406", BASE).ramp(0, start=0, stop=5, rate=25000, update_hz=3333.3, range="0..5")
    shape = json.loads(json.dumps(report.to_dict()))
    assert list(shape) == ["updates", "missed_deadlines", "hz", "realtime", "stopped", "lateness_us"]
    assert list(shape["lateness_us"]) == ["min", "median", "p99", "max"]
    assert shape["updates"] == 2
    assert shape["hz"] == 3333.300048828125  # the single the schedule used, as the tool reports it
    assert (shape["realtime"], shape["stopped"]) == (False, False)
    late = shape["lateness_us"]
    assert 0 <= late["min"] <= late["median"] <= late["p99"] <= late["max"]
    assert str(report).startswith("2 updates at 3333.3 Hz, ")
    with pytest.raises(dataclasses.FrozenInstanceError):
        report.updates = 4  # type: ignore[misc]
