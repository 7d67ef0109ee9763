"""Real-time mode, each run in a child process: its scheduling is the child's own."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import child_env

RAMP = """
    import os, k40x
    card = k40x.Card("K406", 0x2C0)
    try:
        report = card.ramp(0, start=0, stop=1, rate=10000, update_hz=10000, range="0..5",
                           realtime={mode!r})
        print("ran", report.updates, report.realtime, os.sched_getscheduler(0) == os.SCHED_OTHER)
    except k40x.RealtimeRefused as error:
        print("refused:", error)
"""


def run_ramp(mode: object, *, without_capabilities: bool) -> subprocess.CompletedProcess[str]:
    command = [sys.executable, "-c", textwrap.dedent(RAMP.format(mode=mode))]
    if without_capabilities and os.geteuid() == 0:
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            pytest.skip("no setpriv to drop root's capabilities")
        command[:0] = [setpriv, "--bounding-set=-sys_nice,-ipc_lock"]
    return subprocess.run(command, env=child_env(), capture_output=True, text=True, check=False)


@pytest.mark.parametrize("mode, says, writes", [
    (True, "refused: real-time mode refused, nothing written: SCHED_FIFO refused: ", False),
    ("try", "ran 2 False True", True),
])
def test_refused_real_time_says_why_and_goes_on_only_when_allowed(sim_card, mode, says, writes):
    result = run_ramp(mode, without_capabilities=True)
    assert result.returncode == 0, result.stderr
    if result.stdout.startswith("ran 2 True"):
        pytest.skip("this system grants real time without the capabilities")
    assert result.stdout.startswith(says)
    explained = result.stdout if mode is True else result.stderr
    assert "CAP_SYS_NICE" in explained and "ulimit -r" in explained
    if mode == "try":
        assert "RuntimeWarning: real-time mode refused, going on at normal priority" in result.stderr
    assert sim_card.access_count == (4 if writes else 0)


def test_granted_real_time_is_reported_and_given_back(sim_card):
    result = run_ramp(True, without_capabilities=False)
    assert result.returncode == 0, result.stderr
    if result.stdout.startswith("refused:"):
        pytest.skip(f"real time is not granted here: {result.stdout.strip()}")
    assert result.stdout.split() == ["ran", "2", "True", "True"]
    assert sim_card.access_count == 4
