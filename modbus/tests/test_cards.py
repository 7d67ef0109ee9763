"""The server on a card named in a cards file: family, base and the config
registers' start values come from the file; every bad file of the shared
table is refused before any port."""
import os
import subprocess
from pathlib import Path

import pytest

from conftest import PROGRAM, SimCard, Server
from test_mbpoll import mbpoll

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "cards.toml"
BAD = sorted((ROOT / "card" / "tests" / "bad").glob("*.toml"))


@pytest.fixture
def cards_env(tmp_path, monkeypatch):
    """Points the server at a cards file, the user's own out of the way."""
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))

    def use(path):
        monkeypatch.setenv("K40X_CARDS", str(path))
    use(EXAMPLE)
    return use


@pytest.fixture
def named_server(tmp_path, cards_env):
    servers = []

    def start(*args):
        server = Server(tmp_path / "card.portsim", [*args, "--listen", "127.0.0.1:0"])
        servers.append(server)
        return server.started()

    yield start
    for server in servers:
        assert server.stop() == 0, server.log


def test_the_config_registers_start_from_the_files_ranges(named_server, tmp_path):
    server = named_server("rig")
    assert "K408 at 0x2C0" in server.log[-1]
    client = server.client()
    assert client.read_holding_registers(100, 8).registers == [3, 3, 3, 3, 1, 3, 3, 3]
    card = SimCard(tmp_path / "card.portsim", "K408")
    # mbpoll by register, as a user would: 5 V on a -10..10 and on a 0..10 channel.
    assert mbpoll(server, "-t", "4", "-r", "200", "127.0.0.1", "5000")[0] == 0
    assert mbpoll(server, "-t", "4", "-r", "204", "127.0.0.1", "5000")[0] == 0
    assert (card.code(0), card.code(4)) == (3071, 2047)


def test_range_on_the_command_line_wins_with_a_warning(named_server):
    server = named_server("RIG", "--range", "0..5")
    assert any("warning: --range 0..5 differs from rig channel 4's 0..10" in line for line in server.log)
    assert server.client().read_holding_registers(100, 8).registers == [0] * 8


def test_the_systemd_instance_name_is_the_cards_name(named_server):
    server = named_server("--instance", "bench", "--range", "0..5")  # bench has no range
    assert "K406 at 0x300" in server.log[-1]
    assert server.client().read_holding_registers(100, 6).registers == [0] * 6


def test_a_card_without_a_range_is_refused_as_k40x_da_refuses_it(tmp_path, cards_env):
    sim = tmp_path / "card.portsim"
    result = subprocess.run([PROGRAM, "bench"], env=dict(os.environ, PORTIO_SIM=str(sim)),
                            capture_output=True, text=True, timeout=60)
    assert (result.returncode, result.stderr) == (2, (
        f'k40x-modbus: bench channel 0 has no range: give --range R, or range = "R" under [bench] '
        f'or [bench.channel.0] in {EXAMPLE}\n'))
    assert not sim.exists()


@pytest.mark.parametrize("path", [*BAD, Path("/nonexistent/cards.toml"), BAD[0].parent],
                         ids=lambda p: p.name)
def test_every_bad_cards_file_is_refused_before_any_port(tmp_path, cards_env, path):
    cards_env(path)
    sim = tmp_path / "card.portsim"
    result = subprocess.run([PROGRAM, "rig"], env=dict(os.environ, PORTIO_SIM=str(sim)),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 2
    assert result.stderr.startswith(f"k40x-modbus: {path}") and result.stderr.count("\n") == 1
    assert not sim.exists()  # not even the library was asked for the ports
