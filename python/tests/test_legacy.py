"""LegacyCard: libK408's byte order and its missing channel check."""

from __future__ import annotations

import pytest

from k40x import ChannelError, LegacyCard

BASE = 0x2C0


def test_digital_words_carry_the_high_byte_at_0x10(sim_card):
    card = LegacyCard(BASE)
    sim_card.card("K408 legacy", BASE).inputs = 0xFF00
    card.write_outputs(0x8001)
    assert card.read_inputs() == 0xFF00
    assert [(a.port, a.value, a.kind) for a in sim_card.trace()] == [
        (0x2D0, 0x80, "W"), (0x2D1, 0x01, "W"), (0x2D0, 0xFF, "R"), (0x2D1, 0x00, "R")]
    assert sim_card.card("K408 legacy", BASE).outputs == 0x8001
    assert sim_card.card("K408", BASE).outputs == 0x0180  # libK406 reads the bytes the other way


def test_set_code_and_lines(sim_card):
    card = LegacyCard(BASE)
    card.set_code(2, 0x0FFF)
    card.set_output(15, True)
    view = sim_card.card("K408 legacy", BASE)
    view.set_input(9, True)
    assert view.code(2) == 0x0FFF and view.outputs == 0x8000
    assert card.input(9) and not card.input(8)


@pytest.mark.parametrize("call, error", [
    (lambda c: c.set_code(8, 0), ChannelError),  # the library would write nothing, silently
    (lambda c: c.set_code(0, 0x1000), ValueError),
    (lambda c: c.write_outputs(0x10000), ValueError),
])
def test_refusals_touch_no_port(sim_card, call, error):
    with pytest.raises(error):
        call(LegacyCard(BASE))
    assert sim_card.access_count == 0


def test_version():
    assert LegacyCard(BASE).version == 0x0102
