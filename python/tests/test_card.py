"""Card on the simulated card of each test: what reaches which port, and what is refused."""

from __future__ import annotations

import math

import pytest

from k40x import Card, ChannelError, ConfigError, LegacyCard, OutputsUnknown, _library

BASE = 0x2C0


@pytest.mark.parametrize("family, channel, volts, range_, code", [
    ("K408", 3, 2.5, "-5..5", 0xBFF),
    ("K408", 7, 10.0, 3, 4095),
    ("K408", 6, -10.0, "-10..10V", 0),
    ("K406", 5, 3.5, 0, 2866),
    ("K406", 0, 1.0, "0..10", 409),
    ("K406", 2, 0.0, "2", 2047),
])
def test_set_volts_writes_the_code_high_part_first(sim_card, family, channel, volts, range_, code):
    Card(family, BASE).set_volts(channel, volts, range_)
    high, low = BASE + 2 * channel, BASE + 2 * channel + 1
    assert [(a.port, a.value, a.kind) for a in sim_card.trace()] == [
        (high, code >> 8, "W"), (low, code & 0xFF, "W")]
    assert sim_card.card(family, BASE).code(channel) == code


# The same boundaries as `k40x da`: the single-precision value the library
# gets must lie in the range, ends included.
@pytest.mark.parametrize("range_, volts, allowed", [
    ("0..5", 5.0, True),
    ("0..5", 5.0000001, True),  # rounds to 5.0f
    ("0..5", 5.00001, False),
    ("0..5", 5.002, False),  # would wrap to code 0
    ("0..5", -0.0, True),
    ("0..5", -1e-45, False),  # the smallest negative single
    ("-10..10", -10.0, True),
    ("-10..10", -10.000001, False),
    ("-5..5", math.nan, False),
    ("0..10", math.inf, False),
    ("0..10", 1e300, False),  # infinite as a single
])
def test_set_volts_refuses_volts_outside_the_range(sim_card, range_, volts, allowed):
    card = Card("K408", BASE)
    if allowed:
        card.set_volts(0, volts, range_)
        assert sim_card.access_count == 2
    else:
        with pytest.raises(ValueError, match=r"^volts .* outside the range"):
            card.set_volts(0, volts, range_)
        assert sim_card.access_count == 0


@pytest.mark.parametrize("range_, volts, code", [
    (0, 6.0, 818), (0, 5.002, 0), (0, -1.0, 3277), (0, -0.001, 0), (2, math.nan, 0),
])
def test_wrap_passes_the_voltage_to_the_library(sim_card, range_, volts, code):
    Card("K406", BASE).set_volts(1, volts, range_, wrap=True)
    assert sim_card.card("K406", BASE).code(1) == code


@pytest.mark.parametrize("family, call, error, code", [
    ("K408", lambda c: c.set_volts(8, 1.0, 0), ChannelError, 23),
    ("K406", lambda c: c.set_volts(6, 1.0, 0), ChannelError, 23),
    ("K406", lambda c: c.set_volts(6, 1.0, 4), ChannelError, 23),  # the channel is checked first
    ("K406", lambda c: c.set_code(6, 0), ChannelError, 23),
    ("K408", lambda c: c.set_code(0xFFFF, 0), ChannelError, 23),
    ("K408", lambda c: c.set_volts(0, 1.0, 4), ConfigError, 15),
    ("K408", lambda c: c.set_volts(0, 99.0, 0xFFFF), ConfigError, 15),  # no volts check without a range
])
def test_library_refusals_carry_its_code(sim_card, family, call, error, code):
    with pytest.raises(error) as raised:
        call(Card(family, BASE))
    assert raised.value.code == code
    assert sim_card.access_count == 0


@pytest.mark.parametrize("call, error, argument", [
    (lambda: Card("K407", BASE), ValueError, "family"),
    (lambda: Card(408, BASE), TypeError, "family"),
    (lambda: Card("K408", 0x10000), ValueError, "base"),
    (lambda: Card("K408", -1), ValueError, "base"),
    (lambda: Card("K408", "2C0"), TypeError, "base"),
    (lambda: Card("K408", BASE).set_code(0, 0x1000), ValueError, "code"),
    (lambda: Card("K408", BASE).set_code(0x10000, 0), ValueError, "channel"),
    (lambda: Card("K408", BASE).set_code(1.0, 0), TypeError, "channel"),
    (lambda: Card("K408", BASE).set_volts(0x10000, 1.0, 0), ValueError, "channel"),
    (lambda: Card("K408", BASE).set_volts(0, "1", 0), TypeError, "volts"),
    (lambda: Card("K408", BASE).set_volts(0, 1.0, "0..7"), ValueError, "range"),
    (lambda: Card("K408", BASE).set_volts(0, 1.0, 0x10000), ValueError, "range"),
    (lambda: Card("K408", BASE).write_outputs(0x10000), ValueError, "pattern"),
    (lambda: Card("K408", BASE).write_outputs(-1), ValueError, "pattern"),
    (lambda: Card("K408", BASE).write_outputs(True), TypeError, "pattern"),
    (lambda: Card("K408", BASE).set_output(16, True), ValueError, "line"),
    (lambda: Card("K406", BASE).input(-1), ValueError, "line"),
])
def test_arguments_outside_the_c_call_are_refused_by_name(sim_card, call, error, argument):
    with pytest.raises(error, match=rf"^{argument}\b"):
        call()
    assert sim_card.access_count == 0


@pytest.mark.parametrize("family, writes, reads", [
    ("K406", [(0x2CD, 0x01), (0x2CC, 0x80)], [0x2CE, 0x2CF]),
    ("K408", [(0x2D0, 0x01), (0x2D1, 0x80)], [0x2D1, 0x2D0]),
])
def test_digital_words_use_the_family_registers(sim_card, family, writes, reads):
    card = Card(family, BASE)
    view = sim_card.card(family, BASE)
    view.inputs = 0xFF00
    card.write_outputs(0x8001)
    assert card.read_inputs() == 0xFF00
    assert [(a.port, a.value) for a in sim_card.trace() if a.kind == "W"] == writes
    assert [a.port for a in sim_card.trace() if a.kind == "R"] == reads
    assert view.outputs == 0x8001 and card.outputs == 0x8001


def test_set_output_changes_one_line_of_what_this_object_wrote(sim_card):
    card, other = Card("K408", BASE), Card("K408", BASE)
    view = sim_card.card("K408", BASE)
    card.set_output(0, True)
    assert view.outputs == 0x0001
    card.write_outputs(0x00FF)
    other.write_outputs(0xFF00)  # the library cannot read outputs back
    card.set_output(8, True)
    assert view.outputs == 0x01FF
    card.set_output(0, False)
    assert view.outputs == 0x01FE
    assert card.outputs == 0x01FE


@pytest.mark.parametrize("open_card, family", [
    (lambda: Card("K408", BASE), "K408"),
    (lambda: LegacyCard(BASE), "K408 legacy"),
])
def test_set_output_keeps_the_lines_written_before_this_object(sim_card, open_card, family):
    open_card().write_outputs(0x8001)  # as another program, e.g. `k40x do`, leaves the card
    open_card().set_output(3, True)
    assert sim_card.card(family, BASE).outputs == 0x8009


def test_set_output_refuses_when_no_one_knows_the_other_lines(sim_card, monkeypatch):
    # As when the library was loaded before this package could see PORTIO_SIM,
    # and no driver serves the card: nothing says what the outputs hold.
    monkeypatch.setitem(_library._simulation_at_load, _library.K406.file_name, None)
    with pytest.raises(OutputsUnknown, match=r"^output 3: .*write_outputs\(pattern\)"):
        Card("K408", BASE).set_output(3, True)
    assert sim_card.access_count == 0


def test_input_reads_one_line(sim_card):
    card = Card("K406", BASE)
    view = sim_card.card("K406", BASE)
    view.set_input(3, True)
    view.set_input(12, True)
    assert [line for line in range(16) if card.input(line)] == [3, 12]
    view.set_input(3, False)
    assert card.read_inputs() == 1 << 12


def test_library_version():
    assert Card("K406", BASE).library_version == 0x0200
