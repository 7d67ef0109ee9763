"""Input events on the simulated card: polls of the file through libk40x's input watch."""

from __future__ import annotations

import threading

import pytest

from k40x import Card, InputEvent, SimulatedPortSpace

BASE = 0x2C0


def test_events_follow_the_inputs_a_line_at_a_time(sim_card: SimulatedPortSpace) -> None:
    view = sim_card.card("K408", BASE)
    view.inputs = 0x0001
    with Card("K408", BASE).input_events(interval=0.001) as events:
        assert events.source == "poll"
        assert events.word == 0x0001
        view.inputs = 0x8002  # one read sees three changes
        got = [next(events) for _ in range(3)]
        assert [(e.line, e.rising) for e in got] == [(0, False), (1, True), (15, True)]
        assert len({e.time_ns for e in got}) == 1
        assert all(e.source == "poll" for e in got)
        assert events.word == 0x8002


def test_a_change_outside_the_mask_is_no_event(sim_card: SimulatedPortSpace) -> None:
    view = sim_card.card("K408", BASE)
    with Card("K408", BASE).input_events(0b100, interval=0.001) as events:
        view.inputs = 0x00F0
        assert events.next_event(timeout=0.02) is None
        view.inputs = 0x00F4
        event = events.next_event(timeout=5)
        assert event is not None and (event.line, event.rising) == (2, True)


def test_wait_for_inputs_returns_the_change_or_none_in_time(sim_card: SimulatedPortSpace) -> None:
    card = Card("K408", BASE)
    assert card.wait_for_inputs(0xFFFF, timeout=0.02, interval=0.001) is None
    # The change comes once the wait has read the inputs it starts from.
    reads_before = sim_card.access_count

    def change_after_first_read() -> None:
        for _ in range(1_000_000):
            if sim_card.access_count > reads_before:
                break
        sim_card.card("K408", BASE).set_input(4, True)

    changer = threading.Thread(target=change_after_first_read)
    changer.start()
    event = card.wait_for_inputs(1 << 4, timeout=10, interval=0.001)
    changer.join()
    assert isinstance(event, InputEvent)
    assert (event.line, event.rising, event.source) == (4, True, "poll")


@pytest.mark.parametrize("mask, interval, message", [
    (0, 0.01, "mask 0"),
    (0x10000, 0.01, "mask"),
    (1, 0.0005, "interval"),
    (1, 61, "interval"),
])
def test_what_cannot_be_watched_is_refused(sim_card: SimulatedPortSpace, mask: int, interval: float,
                                           message: str) -> None:
    with pytest.raises(ValueError, match=message):
        Card("K408", BASE).input_events(mask, interval=interval)


def test_closed_events_say_so(sim_card: SimulatedPortSpace) -> None:
    events = Card("K408", BASE).input_events()
    events.close()
    with pytest.raises(ValueError, match="closed"):
        events.next_event(0)
