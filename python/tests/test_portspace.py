"""SimulatedPortSpace against the port layer's own files and accesses."""

from __future__ import annotations

import struct

import pytest

from conftest import run_python
from k40x import Access, PortSpaceFileError, SimulatedPortSpace
from k40x.portspace import DEFAULT_CAPACITY, TRACE_OFFSET, file_size


def made_by_library(path) -> None:
    result = run_python("""
        import k40x
        k40x.Card("K408", 0x2C0)  # DriverInit: the library creates the file
    """, PORTIO_SIM=str(path))
    assert result.returncode == 0, result.stderr


def test_creates_the_same_file_as_the_library(tmp_path):
    made_by_library(tmp_path / "c.portsim")
    SimulatedPortSpace(tmp_path / "py.portsim").close()
    ours, theirs = (tmp_path / "py.portsim").read_bytes(), (tmp_path / "c.portsim").read_bytes()
    assert len(ours) == len(theirs) == file_size(DEFAULT_CAPACITY)
    assert ours == theirs


def test_opens_a_file_the_library_made_and_an_empty_one(tmp_path):
    made_by_library(tmp_path / "c.portsim")
    with SimulatedPortSpace(tmp_path / "c.portsim", create=False) as space:
        assert space.capacity == DEFAULT_CAPACITY and space.access_count == 0
    (tmp_path / "empty").touch()
    with SimulatedPortSpace(tmp_path / "empty") as space:  # empty counts as missing
        assert space.capacity == DEFAULT_CAPACITY


def header(magic=b"PORTSIM1", version=1, capacity=4, length=None) -> bytes:
    data = struct.pack("<8sII", magic, version, capacity).ljust(file_size(capacity), b"\0")
    return data if length is None else data[:length]


@pytest.mark.parametrize("content, complaint", [
    (header(magic=b"PORTSIM2"), "no PORTSIM1 magic"),
    (header(version=2), "unsupported layout version 2"),
    (header(capacity=0), "trace capacity is 0"),
    (header(length=TRACE_OFFSET - 1), "truncated"),
    (header(length=file_size(4) - 1), "truncated"),  # the trace is one byte short
    (b"PORTSIM1", "truncated"),
])
def test_refuses_what_the_port_layer_refuses(tmp_path, content, complaint):
    path = tmp_path / "bad.portsim"
    path.write_bytes(content)
    with pytest.raises(PortSpaceFileError, match=complaint):
        SimulatedPortSpace(path)
    assert path.read_bytes() == content  # left as it was


def test_missing_or_empty_file_without_create(tmp_path):
    with pytest.raises(FileNotFoundError):
        SimulatedPortSpace(tmp_path / "missing", create=False)
    (tmp_path / "empty").touch()
    with pytest.raises(PortSpaceFileError, match="empty"):
        SimulatedPortSpace(tmp_path / "empty", create=False)


def test_trace_keeps_the_last_accesses_of_a_small_capacity(tmp_path):
    # Capacity 3 is not a power of two: the library's division path.
    path = tmp_path / "small.portsim"
    path.write_bytes(header(capacity=3))
    result = run_python("""
        import k40x
        card = k40x.Card("K408", 0x100)
        for channel in range(3):
            card.set_code(channel, 0x0A0 + channel)
    """, PORTIO_SIM=str(path))
    assert result.returncode == 0, result.stderr
    with SimulatedPortSpace(path) as space:
        assert space.access_count == 6
        assert space.trace() == [Access(3, 0x103, 0xA1, "W"), Access(4, 0x104, 0x00, "W"),
                                 Access(5, 0x105, 0xA2, "W")]
        assert space.trace(since=5) == [Access(5, 0x105, 0xA2, "W")]
        assert space.trace(since=6) == []
        assert space.card("K408", 0x100).codes[:3] == [0x0A0, 0x0A1, 0x0A2]


def test_planes_and_reset_are_seen_by_the_library(sim_card):
    import k40x

    card = k40x.Card("K408", 0xFFF8)  # registers wrap around to port 0
    view = sim_card.card("K408", 0xFFF8)
    view.inputs = 0xA55A
    assert (sim_card.input(0x08), sim_card.input(0x09)) == (0x5A, 0xA5)
    card.set_code(7, 0xFFF)
    assert (sim_card.written(0x06), sim_card.written(0x07)) == (0x0F, 0xFF)
    assert card.read_inputs() == 0xA55A
    sim_card.reset()
    assert (sim_card.access_count, sim_card.trace(), view.inputs, view.code(7)) == (0, [], 0, 0)
    card.write_outputs(0x1234)
    assert sim_card.trace() == [Access(0, 0x08, 0x34, "W"), Access(1, 0x09, 0x12, "W")]


@pytest.mark.parametrize("range_, code, volts", [
    ("0..5", 4095, 5.0), ("0..10", 409, 409 / 409.5), ("-5..5", 3071, 3071 / 409.5 - 5),
    ("-10..10", 0, -10.0), (3, 4095, 10.0),
])
def test_view_gives_the_volts_of_the_code(sim_card, range_, code, volts):
    import k40x

    k40x.Card("K406", 0x300).set_code(4, code)
    assert sim_card.card("K406", 0x300).volts(4, range_) == pytest.approx(volts, abs=1e-12)


@pytest.mark.parametrize("call, error", [
    (lambda s: s.card("K409", 0), ValueError),
    (lambda s: s.card("K406", 0).code(6), ValueError),
    (lambda s: s.card("K406", 0).volts(0, 4), ValueError),
    (lambda s: s.set_input(0x10000, 0), ValueError),
    (lambda s: s.set_input(0, 0x100), ValueError),
    (lambda s: s.written(-1), ValueError),
])
def test_view_refuses_what_is_not_there(sim_card, call, error):
    with pytest.raises(error):
        call(sim_card)
