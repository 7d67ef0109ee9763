"""Cards by name from the cards file: ranges and labels on the simulated card,
and the shared table of bad files refused as the k40x tool refuses them."""

from __future__ import annotations

import textwrap
import warnings
from pathlib import Path

import pytest

import k40x
from k40x.cards import read_cards_file

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "cards.toml"
BAD = sorted((ROOT / "card" / "tests" / "bad").glob("*.toml"))

RIG = """
    [rig]
    family = "K408"
    base = 0x2C0
    range = "-10..10"

    [rig.channel.4]
    range = "0..10"
    label = "heater"

    [rig.output.3]
    label = "pump"

    [rig.input.5]
    label = "door-closed"

    [bench]
    family = "K406"
    base = 0x300
"""


def test_a_card_by_name_takes_the_files_ranges_and_labels(sim_cards):
    views = sim_cards(RIG)
    rig = k40x.open("RIG")
    rig.set_volts(3, 5)  # -10..10
    rig.set_volts("heater", 5)  # 0..10
    rig.set_output("pump", True)
    views["rig"].set_input("door-closed", True)
    assert (views["rig"].code(3), views["rig"].code("heater")) == (3071, 2047)
    assert views["rig"].volts("heater") == pytest.approx(5, abs=0.003)
    assert views["rig"].outputs == 0x0008
    assert rig.input("door-closed") and not rig.input(4)
    assert rig.name == "rig" and repr(rig) == "k40x.open('rig')"


def test_a_given_range_wins_with_a_warning(sim_cards):
    views = sim_cards(RIG)
    with pytest.warns(RuntimeWarning, match=r"range 0\.\.5 differs from rig channel 4's 0\.\.10"):
        k40x.open("rig").set_volts("heater", 2.5, "0..5")
    assert views["rig"].code(4) == 2047
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        k40x.open("rig").set_volts(4, 2.5, "0..10")


def test_a_channel_without_a_range_says_how_to_give_one(sim_cards):
    sim_cards(RIG)
    bench = k40x.open("bench")
    with pytest.raises(ValueError, match=r'bench channel 2 has no range: give range=R, or range = "R" '
                                         r"under \[bench\] or \[bench.channel.2\]"):
        bench.set_volts(2, 1)
    bench.set_code(2, 0xABC)  # raw codes need no range
    with pytest.raises(ValueError, match="'oven'"):
        k40x.open("rig").set_volts("oven", 1)


def test_timed_output_gives_each_channel_its_range(sim_cards):
    views = sim_cards(RIG)
    rig = k40x.open("rig")
    rig.play([(5, 5)], hz=1000, channels=["heater", 0])
    assert (views["rig"].code(4), views["rig"].code(0)) == (2047, 3071)
    rig.ramp("heater", start=0, stop=10, rate=1e6)
    assert views["rig"].code(4) == 4095
    with pytest.raises(ValueError, match="outside the range 0..10"):
        rig.play([(11, 0)], hz=1000, channels=["heater", 0])


def test_the_users_file_replaces_cards_of_the_same_name(sim_cards, tmp_path, monkeypatch):
    sim_cards(RIG)
    user = tmp_path / "xdg-config" / "k40x" / "cards.toml"
    user.parent.mkdir(parents=True)
    user.write_text('[Bench]\nfamily = "K408"\nbase = 0x320\nrange = "0..5"\n')
    cards = k40x.load_cards()
    assert [(c.name, c.base) for c in cards] == [("rig", 0x2C0), ("Bench", 0x320)]
    # A user's card on the system's ports is an overlap, at the user's file.
    user.write_text('[other]\nfamily = "K406"\nbase = 0x2D0\n')
    with pytest.raises(k40x.CardsFileError, match=rf"^{user}:3: other.base: the window 0x2D0..0x2DF "
                                                  r"overlaps rig's 0x2C0..0x2D1$"):
        k40x.load_cards()


@pytest.mark.parametrize("name, kind, text, found", [
    ("rig", "channel", "4", 4),
    ("rig", "channel", "heater", 4),
    ("rig", "channel", "8", None),      # past the K408's channels
    ("bench", "channel", "6", None),    # past the K406's
    ("bench", "channel", "5", 5),
    ("rig", "output", "pump", 3),
    ("rig", "output", "15", 15),
    ("rig", "output", "16", None),
    ("rig", "input", "pump", None),     # an output's label names no input
    ("rig", "input", "door-closed", 5),
    ("rig", "output", "Pump", None),    # labels are exact
    ("rig", "channel", "+4", None),
    ("rig", "output", "pump\0", None),  # not cut short where C would end it
])
def test_find_takes_a_number_or_a_label_of_that_kind(tmp_path, name, kind, text, found):
    path = tmp_path / "cards.toml"
    path.write_text(textwrap.dedent(RIG))
    card = k40x.find_card(read_cards_file(str(path)), name)
    assert card.find(kind, text) == found


def test_the_drivers_keys_are_read(tmp_path):
    path = tmp_path / "cards.toml"
    path.write_text(textwrap.dedent(RIG) + "\n[low]\nfamily = \"K406\"\nbase = 0x90\n"
                    "outputs = 0x8001\nany_base = true\n")
    cards = {card.name: card for card in read_cards_file(str(path))}
    assert (cards["low"].outputs, cards["low"].any_base) == (0x8001, True)
    assert (cards["rig"].outputs, cards["rig"].any_base) == (None, False)


def _expected(path: Path) -> str:
    return path.read_text().splitlines()[0][2:].replace("{file}", str(path))


# The same table, and the same lines, as the C++ reader's tests; "..." stands
# for the TOML parser's own words.
@pytest.mark.parametrize("path", BAD, ids=lambda p: p.name)
def test_every_bad_file_of_the_table_gets_the_same_line_as_in_cpp(path):
    with pytest.raises(k40x.CardsFileError) as raised:
        read_cards_file(str(path))
    expected = _expected(path)
    if expected.endswith(" ..."):
        assert str(raised.value).startswith(expected[:-3])
    else:
        assert str(raised.value) == expected
    assert raised.value.path == str(path) and raised.value.line == int(expected.split(":")[1])


@pytest.mark.parametrize("path", [*BAD, Path("/nonexistent/cards.toml"), BAD[0].parent],
                         ids=lambda p: p.name)
def test_open_refuses_a_bad_file_before_any_port(sim_card, monkeypatch, tmp_path, path):
    monkeypatch.setenv("K40X_CARDS", str(path))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))
    with pytest.raises(k40x.CardsFileError, match=f"^{path}:"):
        k40x.open("rig")
    assert sim_card.access_count == 0


def test_an_unreadable_file_names_the_reason():
    with pytest.raises(k40x.CardsFileError, match="^/nonexistent/cards.toml: No such file or directory$"):
        read_cards_file("/nonexistent/cards.toml")


def test_the_example_shipped_with_the_packages_is_good():
    assert [c.name for c in read_cards_file(str(EXAMPLE))] == ["rig", "bench"]
