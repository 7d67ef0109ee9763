"""Starting and stopping: the command line, port access, and that starting
touches no port."""
import os
import re
import subprocess

import pytest
from pymodbus.client import ModbusTcpClient

from conftest import BASE, PROGRAM, Server

BAD_COMMAND_LINES = [
    (["K407", "2C0"], "FAMILY"),
    (["K408", "1FFFF"], "BASE"),
    (["K408"], "FAMILY BASE"),
    (["K408", "2C0", "--listen", "localhost:1502"], "--listen"),
    (["K408", "2C0", "--listen", "127.0.0.1:65536"], "--listen"),
    (["K408", "2C0", "--allow", "10.0.0.0/33"], "--allow"),
    (["K408", "2C0", "--max-clients", "0"], "--max-clients"),
    (["K408", "2C0", "--range", "0..20"], "--range"),
    (["K408", "2C0", "--watchdog", "1"], "--safe-outputs"),
    (["K408", "2C0", "--safe-outputs", "FF"], "--watchdog"),
    (["K408", "2C0", "--watchdog", "1", "--safe-outputs", "10000"], "--safe-outputs"),
    (["K406", "2C0", "--watchdog", "1", "--safe-outputs", "0", "--safe-millivolts", "0,0,0,0,0,0,0"],
     "--safe-millivolts"),
    (["K408", "2C0", "--watchdog", "1", "--safe-outputs", "0", "--safe-millivolts", "-1"],
     "--safe-millivolts"),
    (["K408", "2C0", "--bogus"], "--bogus"),
]


@pytest.mark.parametrize("args, named", BAD_COMMAND_LINES, ids=[" ".join(a) for a, _ in BAD_COMMAND_LINES])
def test_a_bad_command_line_names_the_argument_and_starts_nothing(tmp_path, args, named):
    sim = tmp_path / "card.portsim"
    result = subprocess.run([PROGRAM, *args], env=dict(os.environ, PORTIO_SIM=str(sim)),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 2
    assert named in result.stderr and result.stderr.count("\n") == 1
    assert not sim.exists()  # not even the library was asked for the ports


@pytest.mark.parametrize("flag, says", [("--version", r"k40x-modbus \d+\.\d+\.\d+\n"),
                                        ("--help", r"usage: k40x-modbus FAMILY BASE")])
def test_version_and_help_answer_on_stdout_and_start_nothing(tmp_path, flag, says):
    sim = tmp_path / "card.portsim"
    result = subprocess.run([PROGRAM, "rig", flag], env=dict(os.environ, PORTIO_SIM=str(sim)),
                            capture_output=True, text=True, timeout=60)
    assert (result.returncode, result.stderr) == (0, "")
    assert re.match(says, result.stdout)
    assert not sim.exists()


def test_no_port_access_is_a_clear_failure_unless_allowed(tmp_path):
    foreign = tmp_path / "not-a-card"
    foreign.write_bytes(b"this is no simulated port space" * 10000)
    args = ["K408", f"{BASE:X}", "--listen", "127.0.0.1:0"]
    result = subprocess.run([PROGRAM, *args], env=dict(os.environ, PORTIO_SIM=str(foreign)),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 1
    assert "no port access" in result.stderr

    server = Server(foreign, [*args, "--allow-no-access"]).started()
    assert server.client().read_input_registers(0, 1).registers == [0xFFFF]
    assert server.stop() == 0


def test_starting_and_stopping_touch_no_port(start_server):
    server, card = start_server("K406", "--watchdog", "3600", "--safe-outputs", "FFFF")
    assert card.access_count() == 0
    assert server.stop() == 0
    assert card.access_count() == 0
    server.wait_for("stopped")


def test_a_port_in_use_is_a_clear_failure(start_server):
    server, card = start_server("K408")
    result = subprocess.run([PROGRAM, "K408", "2C0", "--listen", f"127.0.0.1:{server.port}"],
                            env=dict(os.environ, PORTIO_SIM=card.path), capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 1
    assert f"cannot listen on 127.0.0.1:{server.port}" in result.stderr


def test_ipv6_loopback(tmp_path):
    sim = tmp_path / "v6.portsim"
    server = Server(sim, ["K408", f"{BASE:X}", "--listen", "[::1]:0"])
    server.port = int(server.wait_for(r"listening on \[::1\]:(\d+)").group(1))
    client = ModbusTcpClient("::1", port=server.port, timeout=60, retries=0)
    assert client.connect()
    assert not client.write_register(2, 99).isError()
    assert client.read_holding_registers(2, 1).registers == [99]
    client.close()
    assert server.stop() == 0


def test_stopping_closes_every_connection(start_server):
    server, card = start_server("K408")
    clients = [server.client() for _ in range(3)]
    for client in clients:
        assert not client.read_coils(0, 1).isError()
    assert server.stop() == 0
    for _ in clients:
        server.wait_for(r"closed 127\.0\.0\.1:\d+: the server stops")
    server.wait_for("stopped")
