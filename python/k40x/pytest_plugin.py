"""pytest plugin: the ``sim_card`` fixture, a fresh simulated card for every test.

Installed with the package, it loads by itself (``pytest11`` entry point
``k40x.pytest_plugin``, the module's own name, so an explicit
``-p k40x.pytest_plugin`` does not load it twice; ``-p no:k40x.pytest_plugin``
turns it off); without installing, load it with ``-p k40x.pytest_plugin``.

Simulation is opt-in by use: a session whose selected tests take no
``sim_card`` runs untouched, so a suite that drives a real card on a rig
drives that card. The process is redirected to a simulated card only when a
selected test takes ``sim_card`` (decided after collection and deselection)
or when asked for with ``--k40x-sim`` or ``k40x_sim = true`` in the ini file
(then from before any conftest is loaded). Once redirected, every card of the
process is the simulated one, in the tests without ``sim_card`` too; the run
says so after collection (or in its header, with ``--k40x-sim``).

How it works, and why: the libraries choose their port backend once per
process, on their first port access, from ``PORTIO_SIM``; after that no
change of the variable moves them to another file. So the plugin does not
give each test its own file. It creates one file in a private temporary
directory for this pytest process and points ``PORTIO_SIM`` at it (an
inherited ``PORTIO_SIM`` is replaced, so parallel workers each get their own
file, and a user's own simulated card is never zeroed). Every test that asks
for ``sim_card`` gets that file, zeroed in place first: both planes, the
trace and the access count, under the same layout, so the libraries keep
their mapping and see a fresh card. Programs a test starts inherit
``PORTIO_SIM`` and so drive the same card. When pytest ends, the variable is
put back and the file removed.

The plugin refuses, rather than test the wrong card: pytest stops with a
usage error when libK406 or libK408 was already loaded in the process before
the plugin could set ``PORTIO_SIM`` (it may have chosen real ports or another
file; typically a conftest or test module opened a card when imported), and
a test asking for ``sim_card`` fails when ``PORTIO_SIM`` has been changed
since, or the package loaded a library under another value.
"""

from __future__ import annotations

import os
import shutil
import tempfile
import textwrap
from collections.abc import Callable, Iterator
from dataclasses import dataclass
from pathlib import Path

import pytest

from . import _library
from .card_view import CardView
from .cards import read_cards_file
from .portspace import SimulatedPortSpace

__all__ = ["sim_card", "sim_cards"]

_VARIABLE = "PORTIO_SIM"


@dataclass
class _SessionCard:
    directory: str
    space: SimulatedPortSpace
    previous: str | None  # PORTIO_SIM before the session


# One per process: the libraries bind to a file once per process, so nested
# sessions in the same process share the outer one's card.
_session: _SessionCard | None = None


_OPTION = "--k40x-sim"
_INI = "k40x_sim"


def pytest_addoption(parser: pytest.Parser) -> None:
    help_text = ("run every test of the session on a simulated card, from before any conftest is "
                 "loaded (by default only a session whose selected tests take sim_card is)")
    parser.getgroup("k40x").addoption(_OPTION, action="store_true", dest=_INI, help=help_text)
    parser.addini(_INI, help_text, type="bool", default=False)


def _asked_for(config: pytest.Config) -> bool:
    # Before the command line is parsed whole, only the known arguments are.
    given = getattr(config.option, _INI, None) or getattr(config.known_args_namespace, _INI, None)
    return bool(given or config.getini(_INI))


def _claim(config: pytest.Config, fix: str) -> None:
    """Points PORTIO_SIM at this process's card; ``fix`` says how to avoid a library loaded too early."""
    global _session
    if _session is not None:
        return
    for library_file in (_library.K406, _library.K408_LEGACY):
        if _library.is_loaded_in_process(library_file):
            raise pytest.UsageError(
                f"k40x plugin: {library_file.file_name} was loaded in this process before the plugin "
                f"could point {_VARIABLE} at a simulated card, so it may already use real ports "
                f"or another file; {fix}")
    directory = tempfile.mkdtemp(prefix="k40x-pytest-")
    space = SimulatedPortSpace(os.path.join(directory, "card.portsim"))
    _session = _SessionCard(directory, space, os.environ.get(_VARIABLE))
    os.environ[_VARIABLE] = space.path
    config.add_cleanup(_release)  # also where pytest stops before configuring (--version)


def _check_binding(path: str) -> None:
    current = os.environ.get(_VARIABLE)
    if current != path:
        pytest.fail(f"k40x plugin: {_VARIABLE} was changed to {current!r} during the session; "
                    f"the libraries of this process use {path!r}", pytrace=False)
    for library, seen in _library.simulation_at_load().items():
        if seen != path:
            pytest.fail(f"k40x plugin: {library} was loaded under {_VARIABLE}={seen!r}, "
                        f"not the session's card {path!r}", pytrace=False)


_LOAD_PLUGIN_FIRST = ("load the plugin before anything loads the library "
                      "(put -p k40x.pytest_plugin first on the command line)")


def pytest_load_initial_conftests(early_config: pytest.Config) -> None:
    """Asked for: points PORTIO_SIM at this process's card before conftests can load a library."""
    if _asked_for(early_config):
        _claim(early_config, _LOAD_PLUGIN_FIRST)


def pytest_configure(config: pytest.Config) -> None:
    """The same, where the plugin was registered too late for the hook above."""
    if _asked_for(config):
        _claim(config, _LOAD_PLUGIN_FIRST)


def _claim_for_sim_card(config: pytest.Config, items: list[pytest.Item]) -> None:
    """Points PORTIO_SIM at this process's card when a selected test takes sim_card."""
    if any("sim_card" in getattr(item, "fixturenames", ()) for item in items):
        _claim(config, "open no card while modules are imported (do it in tests or fixtures), "
                       f"or pass {_OPTION} (or set {_INI} = true in the ini file) to use the "
                       "simulated card from the start")


# Last, after -k, -m and --deselect have chosen the items (not as a decorator,
# which older pytest leaves untyped).
pytest_collection_modifyitems = pytest.hookimpl(trylast=True)(_claim_for_sim_card)


def _every_card_line() -> str:
    assert _session is not None
    return (f"k40x: every card of this process is the simulated card {_session.space.path}, "
            "in the tests without sim_card too (run tests of real cards in a session of their own)")


def pytest_report_header(config: pytest.Config) -> str | None:
    """With --k40x-sim: says, at the top of the run, that the libraries reach a simulated card."""
    return _every_card_line() if _session is not None else None


def pytest_report_collectionfinish(config: pytest.Config) -> str:
    """Says, after collection, whether the tests run on the simulated card or untouched."""
    if _session is None:
        return f"k40x: no selected test takes sim_card: {_VARIABLE} and the cards are left as they are"
    return "" if _asked_for(config) else _every_card_line()


def _release() -> None:
    """Puts PORTIO_SIM back and removes the card's file."""
    global _session
    if _session is None:
        return
    if _session.previous is None:
        os.environ.pop(_VARIABLE, None)
    else:
        os.environ[_VARIABLE] = _session.previous
    _session.space.close()
    shutil.rmtree(_session.directory, ignore_errors=True)
    _session = None


@pytest.fixture
def sim_card() -> Iterator[SimulatedPortSpace]:
    """A fresh simulated card: the port space every library call of this test uses.

    Read what the code under test wrote (``sim_card.card("K408", 0x2C0).code(3)``),
    set the inputs it will read (``.card(...).set_input(line, True)``), and
    follow its accesses (``sim_card.trace()``).
    """
    if _session is None:
        pytest.fail(f"k40x plugin: sim_card was not among the fixtures of the tests collected "
                    f"(taken with request.getfixturevalue?); take it as an argument, or pass {_OPTION}",
                    pytrace=False)
    _check_binding(_session.space.path)
    _session.space.reset()
    yield _session.space


@pytest.fixture
def sim_cards(sim_card: SimulatedPortSpace, tmp_path: Path,
              monkeypatch: pytest.MonkeyPatch) -> Callable[[str], dict[str, CardView]]:
    """Names cards on the simulated card from a small TOML text, for this test.

    ``sim_cards('''[rig] family = "K408" ...''')`` writes the text as the
    cards file that ``K40X_CARDS`` names (the user's own file is set aside),
    so ``k40x.open("rig")`` and the programs the test starts read it, and
    returns a view of each card by name, which reads its channels in the
    file's ranges (``.volts("heater")``). A bad text raises CardsFileError.
    """

    def write(text: str) -> dict[str, CardView]:
        path = tmp_path / "cards.toml"
        path.write_text(textwrap.dedent(text), encoding="utf-8")
        monkeypatch.setenv("K40X_CARDS", str(path))
        monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "xdg-config"))
        views = {}
        for named in read_cards_file(str(path)):
            view = sim_card.card(named.family, named.base)
            view._named = named
            views[named.name] = view
        return views

    return write
