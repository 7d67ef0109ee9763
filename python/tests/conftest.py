"""Helpers for running Python and pytest in child processes: each child's
libraries choose their own port backend, which the test process cannot."""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import k40x

PACKAGE_ROOT = str(Path(k40x.__file__).resolve().parent.parent)


def child_env(**overrides: str | None) -> dict[str, str]:
    """This process's environment, with the package importable, and overrides (None removes)."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_ROOT, env.get("PYTHONPATH")]))
    for name, value in overrides.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def run_python(code: str, **env: str | None) -> subprocess.CompletedProcess[str]:
    """Runs code in a fresh interpreter; returns its exit status and output."""
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=child_env(**env),
                          capture_output=True, text=True, check=False)


@pytest.fixture
def run_pytest(tmp_path: Path):
    """Writes files into a fresh directory and runs pytest there with the plugin.

    PORTIO_SIM is a file of that directory unless given (None: unset), so
    that a child the plugin leaves untouched never reaches real ports.
    """

    def run(files: dict[str, str], *args: str, **env: str | None) -> subprocess.CompletedProcess[str]:
        env.setdefault("PORTIO_SIM", str(tmp_path / "outer.portsim"))
        for name, text in files.items():
            (tmp_path / name).write_text(textwrap.dedent(text))
        command = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", *args]
        if "-p" not in args:
            command[3:3] = ["-p", "k40x.pytest_plugin"]
        return subprocess.run(command, cwd=tmp_path, env=child_env(**env),
                              capture_output=True, text=True, check=False)

    return run
