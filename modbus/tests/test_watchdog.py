"""The communication watchdog: the safe state once when writes stop, again
after the next write."""


def test_safe_state_is_written_once_writes_stop_and_rearmed_by_a_write(start_server):
    server, card = start_server(
        "K406", "--verbose", "--watchdog", "0.3", "--safe-outputs", "00F0",
        "--safe-millivolts", ",,2500,,,5000")
    client = server.client()
    # Every write re-arms it; the log shows each write, then the fail-safe.
    assert not client.write_coils(0, [True] * 16).isError()
    server.wait_for(r"function 15 .*: done")
    assert not client.write_registers(0, [100] * 6).isError()
    server.wait_for(r"function 16 .*: done")
    server.wait_for(r"fail-safe: .* outputs 0x00F0, channel 2 2500 mV, channel 5 5000 mV")
    assert card.outputs() == 0x00F0
    assert [card.code(ch) for ch in range(6)] == [100, 100, 2047, 100, 100, 4095]
    assert client.read_coils(0, 16).bits[:16] == [4 <= i < 8 for i in range(16)]
    assert client.read_holding_registers(200, 6).registers == [0, 0, 2500, 0, 0, 5000]
    assert client.read_holding_registers(2, 1).registers == [2047]

    # Re-armed by the next write (the card is not checked in between: the
    # watchdog may already have fired again).
    assert not client.write_coil(0, True).isError()
    server.wait_for(r"function 5 .*: done")
    server.wait_for(r"fail-safe: ")
    assert card.outputs() == 0x00F0


def test_a_safe_value_outside_a_range_changed_since_is_left(start_server):
    server, card = start_server(
        "K408", "--verbose", "--watchdog", "0.2", "--safe-outputs", "0",
        "--safe-millivolts", "1000")
    client = server.client()
    assert not client.write_register(103, 2).isError()  # -5..5: 1000 mV still fits
    assert not client.write_register(3, 77).isError()
    server.wait_for(r"function 6 address 3 .*: done")
    server.wait_for(r"fail-safe: .*channel 2 1000 mV, channel 3 1000 mV")
    assert card.code(3) == 2457
