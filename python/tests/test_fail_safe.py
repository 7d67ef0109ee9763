"""card.armed() on the simulated card, which has no driver to trip it: an
exception in the block writes the safe state, as k40x arm does, and a
normal end writes nothing."""

import pytest

import k40x

RIG = """
    [rig]
    family = "K408"
    base = 0x2C0
    range = "0..10"
    safe_outputs = 0x0001

    [rig.channel.4]
    label = "heater"
    safe = 0.5

    [bench]
    family = "K406"
    base = 0x300
    range = "0..5"
"""


class Boom(Exception):
    pass


def test_an_exception_in_the_block_writes_the_safe_state_after_the_blocks_writes(sim_cards, sim_card):
    views = sim_cards(RIG)
    rig = k40x.open("rig")
    with pytest.warns(RuntimeWarning, match="this process dying in it is not covered"):
        with pytest.raises(Boom):
            with rig.armed(heartbeat=0.5):
                rig.set_volts("heater", 7.5)
                rig.set_volts(2, 9)
                rig.write_outputs(0xFF00)
                raise Boom
    safe = k40x.load_cards()[0].safe_state
    # Channel 4's code, then the output word, in the library's byte order.
    written = [(a.port, a.value) for a in sim_card.trace()][-4:]
    assert written == [(0x2C8, safe.codes[4] >> 8), (0x2C9, safe.codes[4] & 0xFF), (0x2D0, 0x01), (0x2D1, 0x00)]
    assert views["rig"].volts("heater") == pytest.approx(0.5, abs=0.003)
    assert views["rig"].volts(2) == pytest.approx(9, abs=0.003)  # no safe value: kept
    assert views["rig"].outputs == 0x0001


def test_a_normal_end_of_the_block_writes_nothing(sim_cards, sim_card):
    views = sim_cards(RIG)
    rig = k40x.open("rig")
    with pytest.warns(RuntimeWarning):
        with rig.armed():
            rig.set_volts("heater", 7.5)
            count = sim_card.access_count
    assert sim_card.access_count == count
    assert views["rig"].volts("heater") == pytest.approx(7.5, abs=0.003)


@pytest.mark.parametrize("opener, heartbeat, message", [
    (lambda: k40x.open("bench"), None, r"^bench has no safe state: give safe_outputs = 0x0000 under \[bench\]"),
    (lambda: k40x.Card("K408", 0x2C0), None, "only a card opened by its name"),
    (lambda: k40x.open("rig"), 0.005, r"^a heartbeat is 10\.\.60000 ms, or 0 for none$"),
    (lambda: k40x.open("rig"), 61, r"^a heartbeat is 10\.\.60000 ms"),
    (lambda: k40x.open("rig"), -1, r"^a heartbeat is 10\.\.60000 ms"),
])
def test_what_cannot_be_armed_is_refused_before_the_block_and_any_port(sim_cards, sim_card, opener,
                                                                        heartbeat, message):
    sim_cards(RIG)
    card = opener()
    ran = False
    with pytest.raises(ValueError, match=message):
        with card.armed(heartbeat=heartbeat):
            ran = True
    assert not ran
    assert sim_card.access_count == 0
