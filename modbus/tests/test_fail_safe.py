"""The fail-safe over Modbus on the simulated card, which has no kernel
driver to trip it: the latched watchdog as a trip (discrete input 100, coil
100 to clear it), a named card's safe state said to be unarmed here, and the
service manager hearing ready, alive and stopping through libsystemd."""
import os
import socket
import subprocess

from pymodbus.pdu import ExceptionResponse

from conftest import HANG_BOUND, PROGRAM, Server

TRIP = 100
SERVER_FAILURE = 4
ILLEGAL_FUNCTION = 1


def exception_code(response):
    assert isinstance(response, ExceptionResponse), response
    return response.exception_code


def test_a_latched_watchdog_refuses_writes_until_coil_100_clears_it(start_server):
    server, card = start_server("K408", "--watchdog", "0.3", "--safe-outputs", "00F0", "--latch")
    client = server.client()
    assert client.read_discrete_inputs(TRIP, 1).bits[0] is False
    assert not client.write_coils(0, [True] * 16).isError()
    server.wait_for(r"fail-safe: .*outputs 0x00F0; latched: writes are refused until coil 100")
    assert client.read_discrete_inputs(TRIP, 1).bits[0] is True
    count = card.access_count()
    # Refused with nothing on the bus, through every kind of write.
    assert exception_code(client.write_coil(0, True)) == SERVER_FAILURE
    assert exception_code(client.write_registers(0, [7])) == SERVER_FAILURE
    assert card.access_count() == count and card.outputs() == 0x00F0
    assert client.read_coils(TRIP, 1).bits[0] is False  # the clearing coil holds nothing
    assert not client.write_coil(TRIP, False).isError()  # 0 clears nothing
    assert client.read_discrete_inputs(TRIP, 1).bits[0] is True

    assert not client.write_coil(TRIP, True).isError()
    server.wait_for(r"the watchdog's latch cleared")
    # The watchdog starts over at the clear and may have latched again by now.
    if client.write_coils(0, [False] * 16).isError():
        server.wait_for(r"latched")  # the watchdog latched again before the write
    else:
        assert card.outputs() == 0x0000


def test_clearing_is_a_write_that_read_only_refuses(start_server):
    server, _ = start_server("K406", "--read-only")
    client = server.client()
    assert exception_code(client.write_coil(TRIP, True)) == ILLEGAL_FUNCTION
    assert client.read_discrete_inputs(TRIP, 1).bits[0] is False
    # Only the one bit lies beside the lines.
    assert exception_code(client.read_discrete_inputs(TRIP, 2)) == 2
    assert exception_code(client.read_discrete_inputs(TRIP - 1, 1)) == 2


def test_latch_needs_the_watchdog(tmp_path):
    done = subprocess.run([PROGRAM, "K408", "2C0", "--latch"], capture_output=True, text=True,
                          env=dict(os.environ, PORTIO_SIM=str(tmp_path / "card.portsim")),
                          timeout=HANG_BOUND)
    assert done.returncode == 2
    assert done.stderr == "k40x-modbus: --latch needs --watchdog\n"


def test_a_named_cards_safe_state_is_not_armed_without_the_driver(tmp_path, monkeypatch):
    cards = tmp_path / "cards.toml"
    cards.write_text('[rig]\nfamily = "K408"\nbase = 0x2C0\nrange = "0..10"\nsafe_outputs = 0\n')
    monkeypatch.setenv("K40X_CARDS", str(cards))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))
    server = Server(tmp_path / "card.portsim", ["rig", "--listen", "127.0.0.1:0"]).started()
    try:
        server.wait_for(r"no fail-safe for rig: it is not driven through the k40x kernel driver")
    finally:
        assert server.stop() == 0, server.log


def test_the_service_manager_hears_ready_alive_and_stopping(tmp_path, monkeypatch):
    path = str(tmp_path / "notify")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    listener.bind(path)
    listener.settimeout(HANG_BOUND)
    monkeypatch.setenv("NOTIFY_SOCKET", path)
    monkeypatch.setenv("WATCHDOG_USEC", "100000")
    server = Server(tmp_path / "card.portsim", ["K406", "300", "--listen", "127.0.0.1:0"]).started()
    heard = []
    try:
        while heard.count(b"WATCHDOG=1") < 2:
            heard.append(listener.recv(256))
        assert heard[0] == b"READY=1"
    finally:
        assert server.stop() == 0, server.log
    while (message := listener.recv(256)) == b"WATCHDOG=1":
        pass
    assert message == b"STOPPING=1"
