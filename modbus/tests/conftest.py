"""Starts k40x-modbus on a simulated card of its own and reads that card's
file, for tests that drive the server with real Modbus clients over
loopback. Waits are on the server's log lines, never on time; the bound on
each wait only turns a hang into a failure."""
import os
import queue
import re
import socket
import struct
import subprocess
import threading

import pytest
from pymodbus.client import ModbusTcpClient

PROGRAM = os.environ.get("K40X_MODBUS", "k40x-modbus")
HANG_BOUND = 60  # seconds before a missing log line fails the test
BASE = 0x2C0

# The simulated port space file (see the README): the last byte written to
# each port, then the byte a read of each port returns.
WRITTEN_PLANE = 64
INPUT_PLANE = 65600
ACCESS_COUNT = 16

# Per family: channel count, output word ports (low, high) and input word
# ports (low, high), as offsets from the base.
FAMILIES = {
    "K406": {"channels": 6, "outputs": (0x0D, 0x0C), "inputs": (0x0F, 0x0E)},
    "K408": {"channels": 8, "outputs": (0x10, 0x11), "inputs": (0x10, 0x11)},
}


class SimCard:
    """One card at BASE in a simulated port space file."""

    def __init__(self, path, family):
        self.path = path
        self.layout = FAMILIES[family]

    def _read(self, offset, size):
        with open(self.path, "rb") as f:
            f.seek(offset)
            return f.read(size)

    def written(self, offset):
        return self._read(WRITTEN_PLANE + BASE + offset, 1)[0]

    def code(self, channel):
        return (self.written(2 * channel) & 0x0F) << 8 | self.written(2 * channel + 1)

    def outputs(self):
        low, high = self.layout["outputs"]
        return self.written(high) << 8 | self.written(low)

    def set_inputs(self, word):
        low, high = self.layout["inputs"]
        with open(self.path, "r+b") as f:
            f.seek(INPUT_PLANE + BASE + low)
            f.write(bytes([word & 0xFF]))
            f.seek(INPUT_PLANE + BASE + high)
            f.write(bytes([word >> 8]))

    def access_count(self):
        return struct.unpack("<Q", self._read(ACCESS_COUNT, 8))[0]


class Server:
    """A running k40x-modbus; its log lines arrive on a queue."""

    def __init__(self, sim_path, args):
        env = dict(os.environ, PORTIO_SIM=str(sim_path))
        self.process = subprocess.Popen(
            [PROGRAM, *args], env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._pump, daemon=True).start()
        self.port = None

    def _pump(self):
        for line in self.process.stderr:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, pattern):
        """The next log line matching pattern (lines before it are kept in
        self.log); fails if the server ends first."""
        while True:
            line = self.lines.get(timeout=HANG_BOUND)
            assert line is not None, f"server ended before {pattern!r}: {self.log}"
            self.log.append(line)
            match = re.search(pattern, line)
            if match:
                return match

    def started(self):
        self.port = int(self.wait_for(r"listening on \S+:(\d+)").group(1))
        return self

    def client(self, **kwargs):
        client = ModbusTcpClient("127.0.0.1", port=self.port, timeout=HANG_BOUND,
                                 retries=0, **kwargs)
        assert client.connect()
        return client

    def raw(self, source="127.0.0.1"):
        """A plain socket to the server, for frames no client would send."""
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=HANG_BOUND,
                                        source_address=(source, 0))
        return sock

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        return self.process.wait(timeout=HANG_BOUND)


@pytest.fixture
def start_server(tmp_path):
    """start_server(family, *options) -> (Server, SimCard), listening on a
    free loopback port; stopped at the end of the test."""
    servers = []

    def start(family="K408", *options, sim_name="card.portsim"):
        sim_path = tmp_path / sim_name
        server = Server(sim_path, [family, f"{BASE:X}", "--listen", "127.0.0.1:0", *options])
        servers.append(server)
        return server.started(), SimCard(sim_path, family)

    yield start
    for server in servers:
        status = server.stop()
        while (line := server.lines.get(timeout=HANG_BOUND)) is not None:
            server.log.append(line)
        print("\n".join(server.log))  # shown when the test fails
        assert status == 0, server.log


def modbus_frame(function, data, transaction=1, unit=1, protocol=0, length=None):
    """A request frame as sent over TCP, with a header that may lie."""
    pdu = bytes([function]) + data
    if length is None:
        length = len(pdu) + 1
    return struct.pack(">HHHB", transaction, protocol, length, unit) + pdu


def exchange(sock, frame):
    """Sends a frame and returns the reply (b"" when the server closed)."""
    sock.sendall(frame)
    header = recv_exactly(sock, 7)
    if len(header) < 7:
        return b""
    (length,) = struct.unpack(">H", header[4:6])
    return header + recv_exactly(sock, length - 1)


def recv_exactly(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            break
        data += chunk
    return data


def drain(sock):
    """Reads whatever the server still sends until it closes the connection."""
    try:
        while sock.recv(4096):
            pass
    except ConnectionResetError:  # closed with our bytes unread
        pass
