"""Many clients at once, each writing its own register or line: every
final value must be the last one that client wrote."""
import threading

WRITES = 200


def writer(server, target, errors):
    """Client for one target: ("coil", line), ("code", channel) or
    ("millivolts", channel); returns what it wrote last."""
    client = server.client()
    kind, index = target
    try:
        for n in range(WRITES):
            if kind == "coil":
                response = client.write_coil(index, n % 2 == 0 if index % 2 else n % 2 == 1)
            elif kind == "code":
                response = client.write_register(index, (n * 37 + index) % 4096)
            else:
                response = client.write_register(200 + index, (n * 13 + index * 100) % 5001)
            if response.isError():
                errors.append((target, n, response))
                return
    finally:
        client.close()


def test_32_clients_each_writing_200_times(start_server):
    server, card = start_server("K408", "--max-clients", "32")
    targets = [("coil", i) for i in range(16)] + [("code", ch) for ch in range(8)] + \
              [("millivolts", ch) for ch in range(8)]
    errors = []
    threads = [threading.Thread(target=writer, args=(server, t, errors)) for t in targets]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []

    last = WRITES - 1
    # Odd lines end on, even lines off: a lost update of the shared output
    # word shows up as a wrong bit.
    expected_outputs = sum(1 << i for i in range(16) if (last % 2 == 0) == bool(i % 2))
    assert card.outputs() == expected_outputs
    client = server.client()
    assert client.read_coils(0, 16).bits[:16] == [bool(expected_outputs >> i & 1) for i in range(16)]
    # The code and millivolt clients share channels 0..7: whichever wrote
    # last, its register reads its own value.
    millivolts = [(last * 13 + ch * 100) % 5001 for ch in range(8)]
    codes = [(last * 37 + ch) % 4096 for ch in range(8)]
    assert client.read_holding_registers(200, 8).registers == millivolts
    channel_codes = [card.code(ch) for ch in range(8)]
    for ch in range(8):
        from_millivolts = int(millivolts[ch] / 1000 * 819)
        assert channel_codes[ch] in (codes[ch], from_millivolts)
    assert client.read_holding_registers(0, 8).registers == channel_codes
