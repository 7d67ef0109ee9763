"""Every exception the server answers with, and that a refused request
writes nothing."""
import struct

import pytest

from conftest import exchange, modbus_frame

ILLEGAL_FUNCTION, ILLEGAL_ADDRESS, ILLEGAL_VALUE = 1, 2, 3

# (what, call on a pymodbus client of a K408 server in range 0..5, exception)
CLIENT_CASES = [
    ("coil past the last line", lambda c: c.read_coils(16, 1), ILLEGAL_ADDRESS),
    ("coils running past the last line", lambda c: c.read_coils(10, 7), ILLEGAL_ADDRESS),
    ("discrete input past the last line", lambda c: c.read_discrete_inputs(0, 17), ILLEGAL_ADDRESS),
    ("input register 1", lambda c: c.read_input_registers(1, 1), ILLEGAL_ADDRESS),
    ("code register past the channels", lambda c: c.read_holding_registers(8, 1), ILLEGAL_ADDRESS),
    ("read across two blocks", lambda c: c.read_holding_registers(0, 101), ILLEGAL_ADDRESS),
    ("range register past the channels", lambda c: c.read_holding_registers(108, 1), ILLEGAL_ADDRESS),
    ("millivolt register past the channels", lambda c: c.read_holding_registers(207, 2), ILLEGAL_ADDRESS),
    ("write to a gap", lambda c: c.write_register(50, 1), ILLEGAL_ADDRESS),
    ("coil write past the last line", lambda c: c.write_coil(16, True), ILLEGAL_ADDRESS),
    ("coils write past the last line", lambda c: c.write_coils(15, [True, True]), ILLEGAL_ADDRESS),
    ("registers write past the channels", lambda c: c.write_registers(6, [1, 2, 3]), ILLEGAL_ADDRESS),
    ("too many registers", lambda c: c.read_holding_registers(0, 126), ILLEGAL_VALUE),
    ("code 4096", lambda c: c.write_register(3, 4096), ILLEGAL_VALUE),
    ("config code 4", lambda c: c.write_register(103, 4), ILLEGAL_VALUE),
    ("5001 mV in 0..5", lambda c: c.write_register(203, 5001), ILLEGAL_VALUE),
    ("-1 mV in 0..5", lambda c: c.write_register(203, 0xFFFF), ILLEGAL_VALUE),
    ("one bad code of three", lambda c: c.write_registers(0, [1, 4096, 2]), ILLEGAL_VALUE),
    ("one bad millivolt value of two", lambda c: c.write_registers(200, [100, 6000]), ILLEGAL_VALUE),
    ("read/write registers", lambda c: c.readwrite_registers(read_address=0, read_count=1,
                                                              write_address=0, write_registers=[1]),
     ILLEGAL_FUNCTION),
    ("mask write", lambda c: c.mask_write_register(0, 0xFFFF, 0), ILLEGAL_FUNCTION),
    ("read exception status", lambda c: c.read_exception_status(), ILLEGAL_FUNCTION),
    ("diagnostics", lambda c: c.diag_query_data([0x1234]), ILLEGAL_FUNCTION),
]


@pytest.mark.parametrize("call, exception", [case[1:] for case in CLIENT_CASES],
                         ids=[case[0] for case in CLIENT_CASES])
def test_exception_and_nothing_written(start_server, call, exception):
    server, card = start_server("K408")
    client = server.client()
    count = card.access_count()
    response = call(client)
    assert response.isError()
    assert response.exception_code == exception
    assert card.access_count() == count
    assert server.client().read_holding_registers(0, 8).registers == [0] * 8


# (what, function, data, exception): requests no client library sends.
RAW_CASES = [
    ("coil value neither on nor off", 5, struct.pack(">HH", 0, 0x1234), ILLEGAL_VALUE),
    ("no coils to read", 1, struct.pack(">HH", 0, 0), ILLEGAL_VALUE),
    ("no registers to read", 3, struct.pack(">HH", 0, 0), ILLEGAL_VALUE),
    ("coil byte count wrong", 15, struct.pack(">HHB", 0, 9, 1) + b"\xff", ILLEGAL_VALUE),
    ("register byte count wrong", 16, struct.pack(">HHB", 0, 2, 2) + b"\x00\x01", ILLEGAL_VALUE),
    ("report server id", 17, b"", ILLEGAL_FUNCTION),
]


@pytest.mark.parametrize("function, data, exception", [case[1:] for case in RAW_CASES],
                         ids=[case[0] for case in RAW_CASES])
def test_malformed_requests_get_exceptions(start_server, function, data, exception):
    server, card = start_server("K408")
    count = card.access_count()
    with server.raw() as sock:
        reply = exchange(sock, modbus_frame(function, data, transaction=0x4242, unit=9))
    # Same transaction and unit, the function with its high bit, the code.
    assert reply == struct.pack(">HHHBBB", 0x4242, 0, 3, 9, function | 0x80, exception)
    assert card.access_count() == count


def test_read_only_refuses_every_write(start_server):
    server, card = start_server("K408", "--read-only")
    client = server.client()
    count = card.access_count()
    for response in (client.write_coil(0, True), client.write_coils(0, [True] * 3),
                     client.write_register(0, 1), client.write_registers(200, [1, 2])):
        assert response.exception_code == ILLEGAL_FUNCTION
    assert card.access_count() == count
    card.set_inputs(0x1234)
    assert client.read_input_registers(0, 1).registers == [0x1234]
    assert client.read_holding_registers(200, 8).registers == [0] * 8
