"""The rig script's test, on a fresh simulated card: no hardware, no root."""
import pytest

import rig


@pytest.mark.parametrize("door_shut", [False, True])
def test_rig(sim_card, door_shut):
    card = sim_card.card("K408", 0x2C0)
    card.set_input(5, door_shut)
    rig.run()
    assert card.volts(3, "-5..5") == pytest.approx(2.5, abs=0.005)
    assert card.output(0)
    assert card.output(1) == door_shut
