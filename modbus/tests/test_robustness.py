"""Bad traffic costs at most its own connection: the server goes on
answering every other client."""
import socket
import struct

import pytest

from conftest import drain, exchange, modbus_frame, recv_exactly

READ = modbus_frame(3, b"\x00\x00\x00\x01")

# (what, bytes sent before the sender closes its connection)
BAD_TRAFFIC = [
    ("garbage", bytes(range(256)) * 4),
    ("a lone byte", b"\x00"),
    ("half a header", READ[:4]),
    ("header without its function", READ[:7]),
    ("half a request", READ[:9]),
    ("wrong protocol id", modbus_frame(3, b"\x00\x00\x00\x01", protocol=1)),
    ("length that lies", modbus_frame(3, b"\x00\x00\x00\x01", length=200)),
    ("length of zero", modbus_frame(3, b"\x00\x00\x00\x01", length=0)),
    ("byte count beyond the frame", modbus_frame(16, b"\x00\x00\x00\x7b\xf6")),
    ("unknown function with data", modbus_frame(0x2B, b"\x0e\x01\x00" * 20)),
]


@pytest.mark.parametrize("data", [case[1] for case in BAD_TRAFFIC],
                         ids=[case[0] for case in BAD_TRAFFIC])
def test_bad_bytes_then_the_server_still_answers(start_server, data):
    server, card = start_server("K408")
    bystander = server.client()
    assert not bystander.write_register(0, 1).isError()
    with server.raw() as sock:
        try:
            sock.sendall(data)
            sock.shutdown(socket.SHUT_WR)
        except OSError:  # the server may close it before all was sent
            pass
        drain(sock)
    server.wait_for(r"closed 127\.0\.0\.1:\d+: ")
    assert not bystander.write_register(0, 2).isError()
    assert card.code(0) == 2
    assert server.client().read_holding_registers(0, 1).registers == [2]


@pytest.mark.parametrize("data", [READ[:3], READ[:9], modbus_frame(3, b"\x00\x00\x00\x01", protocol=7)],
                         ids=["half a header", "half a request", "wrong protocol id"])
def test_a_stalled_or_lying_connection_is_closed_by_the_server(start_server, data):
    server, card = start_server("K408", "--idle-timeout", "30")
    with server.raw() as stalled:
        stalled.sendall(data)  # and then nothing more
        assert recv_exactly(stalled, 1) == b""
    server.wait_for(r"closed 127\.0\.0\.1:\d+: (idle, or a frame left unfinished|bad frame)")
    with server.raw() as sock:
        assert exchange(sock, READ) == struct.pack(">HHHBBBH", 1, 0, 5, 1, 3, 2, 0)


def test_a_flood_of_connections_costs_only_those_connections(start_server):
    server, card = start_server("K408", "--max-clients", "4", "--verbose")
    client = server.client()
    assert not client.read_coils(0, 1).isError()  # in before the flood
    flood = [server.raw() for _ in range(300)]
    for sock in flood:
        sock.sendall(READ[:5])
    assert not client.write_register(1, 4095).isError()
    for sock in flood:
        sock.close()
    assert card.code(1) == 4095
    # Every connection, the client's and the flood's 300, is let in and
    # closed or refused: then the slots are free again.
    client.close()
    seen = {"opened": 0, "closed": 0, "refused": 0}
    while seen["opened"] + seen["refused"] < 301 or seen["closed"] < seen["opened"]:
        seen[server.wait_for(r"(opened|closed|refused) 127").group(1)] += 1
    assert seen["refused"] > 0
    assert server.client().read_holding_registers(1, 1).registers == [4095]
