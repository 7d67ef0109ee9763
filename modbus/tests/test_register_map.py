"""Every row of the register map, through pymodbus, checked on the card's
file."""
import pytest

from conftest import FAMILIES


def to_signed(value):
    return value - 0x10000 if value >= 0x8000 else value


def to_register(millivolts):
    return millivolts & 0xFFFF


@pytest.mark.parametrize("family", FAMILIES)
def test_coils_drive_the_outputs_and_read_back(start_server, family):
    server, card = start_server(family)
    client = server.client()
    assert client.read_coils(0, 16).bits[:16] == [False] * 16  # nothing written yet
    assert not client.write_coils(4, [True, False, True, True]).isError()
    assert not client.write_coil(15, True).isError()
    assert not client.write_coil(5, True).isError()
    expected = 1 << 4 | 1 << 5 | 1 << 6 | 1 << 7 | 1 << 15
    assert card.outputs() == expected
    bits = client.read_coils(0, 16).bits[:16]
    assert bits == [bool(expected >> i & 1) for i in range(16)]
    assert client.read_coils(6, 2).bits[:2] == [True, True]


@pytest.mark.parametrize("family", FAMILIES)
def test_a_coil_write_keeps_the_lines_the_card_held_at_start(start_server, family):
    earlier, _ = start_server(family)  # another program that wrote the whole word
    assert not earlier.client().write_coils(0, [bool(0x8001 >> i & 1) for i in range(16)]).isError()
    assert earlier.stop() == 0
    server, card = start_server(family)
    client = server.client()
    assert client.read_coils(0, 16).bits[:16] == [bool(0x8001 >> i & 1) for i in range(16)]
    assert not client.write_coil(3, True).isError()
    assert card.outputs() == 0x8009


@pytest.mark.parametrize("family", FAMILIES)
def test_inputs_are_read_from_the_card_on_every_request(start_server, family):
    server, card = start_server(family)
    client = server.client()
    for word in (0xA5C3, 0x0001, 0x8000):
        card.set_inputs(word)
        assert client.read_input_registers(0, 1).registers == [word]
        assert client.read_discrete_inputs(0, 16).bits[:16] == [bool(word >> i & 1) for i in range(16)]
    assert client.read_discrete_inputs(15, 1).bits[0] is True


@pytest.mark.parametrize("family", FAMILIES)
def test_raw_codes_go_to_each_channel(start_server, family):
    server, card = start_server(family)
    client = server.client()
    channels = FAMILIES[family]["channels"]
    codes = [0xFFF - 0x111 * ch for ch in range(channels)]
    assert not client.write_registers(0, codes).isError()
    assert [card.code(ch) for ch in range(channels)] == codes
    assert client.read_holding_registers(0, channels).registers == codes
    assert not client.write_register(channels - 1, 0).isError()
    assert card.code(channels - 1) == 0


@pytest.mark.parametrize(
    "config, millivolts, code",
    [
        (0, 0, 0), (0, 2500, 2047), (0, 5000, 4095),
        (1, 10000, 4095), (1, 1, 0),
        (2, -5000, 0), (2, 0, 2047), (2, 5000, 4095),
        (3, -10000, 0), (3, -1, 2047), (3, 10000, 4095),
    ],
)
def test_millivolts_go_out_in_the_channels_range(start_server, config, millivolts, code):
    server, card = start_server("K408")
    client = server.client()
    channel = 5
    count = card.access_count()
    assert not client.write_register(100 + channel, config).isError()
    assert card.access_count() == count  # a range is the card's setting: no port
    assert not client.write_register(200 + channel, to_register(millivolts)).isError()
    assert card.code(channel) == code
    assert client.read_holding_registers(100 + channel, 1).registers == [config]
    assert to_signed(client.read_holding_registers(200 + channel, 1).registers[0]) == millivolts
    # The raw register reads the code that went out, whichever register sent it.
    assert client.read_holding_registers(channel, 1).registers == [code]


def test_each_register_keeps_what_was_asked_there(start_server):
    server, card = start_server("K406", "--range", "-10..10")
    client = server.client()
    assert client.read_holding_registers(100, 6).registers == [3] * 6
    assert not client.write_registers(200, [to_register(-10000), to_register(-2500)]).isError()
    assert [card.code(0), card.code(1)] == [0, 1535]
    assert not client.write_register(1, 0x123).isError()
    assert card.code(1) == 0x123
    assert client.read_holding_registers(0, 2).registers == [0, 0x123]
    assert [to_signed(r) for r in client.read_holding_registers(200, 2).registers] == [-10000, -2500]


def test_any_unit_id_is_served(start_server):
    server, card = start_server("K408")
    client = server.client()
    for unit in (0, 1, 17, 255):
        assert not client.write_register(0, unit, slave=unit).isError()
        assert card.code(0) == unit
