"""The schedule's rules on a clock the test moves: deadlines on a fixed grid,
missed deadlines counted, no burst to catch up, every update made."""

from __future__ import annotations

import signal

from k40x import Card
from k40x.timing.lateness import LatenessSummary
from k40x.timing.schedule import Clock, run_at_deadlines


class SteppedClock:
    """Time stands still but for sleeps and the updates' own durations."""

    def __init__(self) -> None:
        self.ns = 1_000  # any start: deadlines count from it
        self.sleeps: list[int] = []

    def sleep_until(self, deadline: int) -> None:
        self.sleeps.append(deadline - 1_000)
        self.ns = max(self.ns, deadline)


def test_a_late_update_counts_missed_deadlines_and_the_grid_goes_on():
    clock = SteppedClock()
    durations = [0, 250, 0, 0, 30, 0]  # ns; the period is 100
    started: list[int] = []

    def update(n: int) -> None:
        started.append(clock.ns - 1_000)
        clock.ns += durations[n]

    result = run_at_deadlines(100, len(durations), update,
                              clock=Clock(now=lambda: clock.ns, sleep_until=clock.sleep_until))
    # Update 1 ends at 350: the deadline at 200 is missed, update 2 goes out
    # at once against 300, and update 3 waits for 400, not a burst.
    assert started == [0, 100, 350, 400, 500, 600]
    assert clock.sleeps == [100, 400, 500, 600]
    assert result.missed_deadlines == 1 and not result.stopped
    assert result.lateness == LatenessSummary(6, 0, 0, 250, 250)


def test_ctrl_c_during_an_update_lets_it_finish(sim_card):
    card = Card("K408", 0x2C0)

    def update(n: int) -> None:
        card.set_code(0, n + 1)
        signal.raise_signal(signal.SIGINT)
        card.set_code(1, n + 1)

    result = run_at_deadlines(100_000, 5, update)
    assert result.stopped and result.lateness.count == 1
    view = sim_card.card("K408", 0x2C0)
    assert (view.code(0), view.code(1), sim_card.access_count) == (1, 1, 4)
