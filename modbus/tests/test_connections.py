"""Who gets in, how many at once, and how long a silent one stays."""
from pymodbus.exceptions import ConnectionException, ModbusIOException

from conftest import exchange, modbus_frame, recv_exactly

READ_CODE_0 = modbus_frame(3, b"\x00\x00\x00\x01")


def test_only_allowed_addresses_are_let_in(start_server):
    server, card = start_server("K408", "--allow", "127.0.0.1/32")
    stranger = server.client(source_address=("127.0.0.2", 0))
    # Closed at accept: the client sees its connection closed or reset,
    # depending on whether its request got there first.
    try:
        assert isinstance(stranger.read_holding_registers(0, 1), ModbusIOException)
    except ConnectionException:
        pass
    server.wait_for(r"refused 127\.0\.0\.2:\d+: address not allowed")
    assert not server.client().read_holding_registers(0, 1).isError()


def test_without_allow_loopback_clients_are_let_in(start_server):
    server, card = start_server("K408")
    client = server.client(source_address=("127.0.0.2", 0))
    assert not client.write_register(0, 7).isError()
    assert card.code(0) == 7


def test_connections_beyond_the_cap_are_refused_not_queued(start_server):
    server, card = start_server("K408", "--max-clients", "2")
    first, second = server.raw(), server.raw()
    for sock in (first, second):
        assert exchange(sock, READ_CODE_0)
    with server.raw() as third:
        # Accepted and closed at once: the read ends instead of waiting.
        assert recv_exactly(third, 1) == b""
    server.wait_for(r"refused 127\.0\.0\.1:\d+: 2 clients connected already")
    first.close()
    server.wait_for(r"closed 127\.0\.0\.1:\d+: by the client")
    with server.raw() as fourth:
        assert exchange(fourth, READ_CODE_0)
    second.close()


def test_an_idle_connection_is_closed(start_server):
    server, card = start_server("K408", "--idle-timeout", "0.2")
    with server.raw() as sock:
        assert recv_exactly(sock, 1) == b""  # the server closes it
    server.wait_for(r"closed 127\.0\.0\.1:\d+: idle")
    assert not server.client().read_holding_registers(0, 1).isError()
