"""The schedule's rules on a clock the test moves: deadlines on a fixed grid,
missed deadlines counted, no burst to catch up, every update made."""

from __future__ import annotations

import signal

import pytest

from k40x import Card
from k40x.timing.lateness import LatenessSummary
from k40x.timing.schedule import Clock, WakeMargin, run_at_deadlines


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

    result = run_at_deadlines(100, len(durations), update, spin_ns=0,
                              clock=Clock(now=lambda: clock.ns, sleep_until=clock.sleep_until,
                                          processors_busy=lambda: False))
    # Update 1 ends at 350: the deadline at 200 is missed, update 2 goes out
    # at once against 300, and update 3 waits for 400, not a burst.
    assert started == [0, 100, 350, 400, 500, 600]
    assert clock.sleeps == [100, 400, 500, 600]
    assert result.missed_deadlines == 1 and not result.stopped
    assert result.lateness == LatenessSummary(6, 0, 0, 250, 250)


def test_a_stall_shows_in_the_lateness_as_long_as_it_was():
    clock = SteppedClock()

    def sleep_until(deadline: int) -> None:  # stopped (SIGSTOP) for 300 periods in the 2nd sleep
        clock.sleep_until(deadline)
        if len(clock.sleeps) == 2:
            clock.ns += 30_000

    result = run_at_deadlines(100, 4, lambda n: None, spin_ns=0,
                              clock=Clock(now=lambda: clock.ns, sleep_until=sleep_until,
                                          processors_busy=lambda: False))
    assert result.missed_deadlines == 300
    assert result.lateness.max_ns == 30_000


def test_the_last_stretch_before_a_deadline_is_waited_out_on_the_clock():
    # Time moves 7 ns per reading; sleeps end 300 ns before each deadline
    # and wake 250 ns after their target, inside the 300: no update is late
    # by more than the readings after its deadline.
    clock = SteppedClock()
    started: list[int] = []

    def now() -> int:
        clock.ns += 7
        return clock.ns

    def sleep_until(target: int) -> None:
        clock.sleeps.append(target - 1_000)
        clock.ns = max(clock.ns, target + 250)

    result = run_at_deadlines(1_000, 4, lambda n: started.append(clock.ns), spin_ns=300,
                              clock=Clock(now=now, sleep_until=sleep_until, processors_busy=lambda: False))
    assert [target - clock.sleeps[0] for target in clock.sleeps] == [0, 1_000, 2_000]
    deadlines = [target + 1_000 + 300 for target in clock.sleeps]  # updates 1 to 3, as clock readings
    assert all(0 <= start - deadline < 14 for start, deadline in zip(started[1:], deadlines))
    assert result.lateness.max_ns <= 21 and result.missed_deadlines == 0


@pytest.mark.parametrize("busy, steps", [
    ([False] * 5, [10_000_100] * 3),
    ([True, True, False, True, True], [10_000_100] * 3),
    ([True] * 5, [10_000_100, 10_199_900, 10_000_000]),  # three busy looks: sleeping all the way
])
def test_the_default_margin_is_learned_and_gives_way_to_other_work(busy, steps):
    # Wake-ups right on their targets: each sleep ends 0.1 µs nearer its deadline.
    clock = SteppedClock()
    looks = iter(busy)

    def now() -> int:
        clock.ns += 7
        return clock.ns

    run_at_deadlines(10_000_000, 5, lambda n: None,
                     clock=Clock(now=now, sleep_until=clock.sleep_until, processors_busy=lambda: next(looks)))
    assert [b - a for a, b in zip(clock.sleeps, clock.sleeps[1:])] == steps


@pytest.mark.parametrize("period_ns, start_ns, longest_ns", [
    (10_000_000, 200_000, 1_000_000),
    (1_000_000, 200_000, 500_000),
    (100_000, 50_000, 50_000),
])
def test_a_learned_margin_rises_fast_falls_slowly_and_stays_bounded(period_ns, start_ns, longest_ns):
    margin = WakeMargin(None, period_ns)
    assert margin.ns == start_ns
    for _ in range(100):
        margin.woke(0, 5_000_000)  # stalls far longer than any margin
    assert margin.ns == longest_ns
    margin.woke(0, 0)
    assert margin.ns == longest_ns - 100
    chosen = WakeMargin(0, period_ns)
    chosen.woke(0, 5_000_000)
    for _ in range(3):
        chosen.period_done(True)
    assert chosen.ns == 0
    for _ in range(3):
        margin.period_done(True)
    margin.woke(0, 5_000_000)
    assert margin.ns == 0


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
