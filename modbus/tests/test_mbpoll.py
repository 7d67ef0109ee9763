"""mbpoll against the server: the README's worked example exactly as
printed, and each kind of object and exception from mbpoll's side."""
import os
import re
import shlex
import subprocess

import pytest

from conftest import BASE

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def mbpoll(server, *args):
    """Runs mbpoll once against the server; returns (status, lines printed)."""
    result = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(server.port), "-0", "-1", "-q",
                             *args], capture_output=True, text=True, timeout=60)
    return result.returncode, normalised(result.stdout + result.stderr)


def normalised(text):
    return [" ".join(line.split()) for line in text.splitlines() if line.strip()]


def readme_example():
    """The commands of the README's Modbus example with what each prints."""
    text = open(README, encoding="utf-8").read()
    block = re.search(r"<!-- modbus example -->\n```\n(.*?)```", text, re.S).group(1)
    steps = []
    for line in block.splitlines():
        if line.startswith("$ "):
            steps.append((line[2:].split("  #")[0].strip(), []))
        elif line.strip():
            steps[-1][1].append(line)
    return steps


def test_the_readme_example_works_as_printed(start_server):
    steps = readme_example()
    server_command, server_output = steps[0]
    args = shlex.split(server_command.rstrip("&"))
    while "=" in args[0]:  # the test gives the server a card file of its own
        args.pop(0)
    assert args[0] == "k40x-modbus" and server_output[0].endswith("listening on 127.0.0.1:1502")
    assert int(args[2], 16) == BASE
    server, card = start_server(args[1], *args[3:])
    assert len(steps) > 3
    for command, printed in steps[1:]:
        assert command.startswith("mbpoll ") and " -p 1502 " in command
        command = command.replace(" -p 1502 ", f" -p {server.port} ")
        result = subprocess.run(command, shell=True, capture_output=True, text=True, timeout=60)
        assert normalised(result.stdout + result.stderr) == normalised("\n".join(printed)), command


# (server options, mbpoll arguments, expected status, lines mbpoll prints)
CASES = [
    ([], ["-t", "0", "-r", "14", "127.0.0.1", "1", "1"], 0, ["Written 2 references."]),
    ([], ["-t", "1", "-r", "0", "-c", "3", "127.0.0.1"], 0,
     ["-- Polling slave 1...", "[0]: 1", "[1]: 0", "[2]: 1"]),
    ([], ["-t", "3", "-r", "0", "127.0.0.1"], 0, ["-- Polling slave 1...", "[0]: 4101"]),
    ([], ["-t", "4", "-r", "101", "127.0.0.1", "3"], 0, ["Written 1 references."]),
    ([], ["-t", "4", "-r", "8", "-c", "1", "127.0.0.1"], 1,
     ["-- Polling slave 1...", "Read output (holding) register failed: Illegal data address"]),
    ([], ["-t", "4", "-r", "7", "127.0.0.1", "4096"], 1,
     ["Write output (holding) register failed: Illegal data value"]),
    (["--read-only"], ["-t", "0", "-r", "0", "127.0.0.1", "1"], 1,
     ["Write discrete output (coil) failed: Illegal function"]),
]


@pytest.mark.parametrize("options, args, status, lines", CASES,
                         ids=[" ".join(c[0] + c[1][:4]) for c in CASES])
def test_mbpoll(start_server, options, args, status, lines):
    server, card = start_server("K408", *options)
    card.set_inputs(0x1005)
    assert mbpoll(server, *args) == (status, lines)


def test_mbpoll_writes_reach_the_card(start_server):
    server, card = start_server("K406")
    assert mbpoll(server, "-t", "0", "-r", "8", "127.0.0.1", "1", "0", "1")[0] == 0
    assert card.outputs() == 0x0500
    assert mbpoll(server, "-t", "4", "-r", "0", "127.0.0.1", "4095", "1", "2")[0] == 0
    assert [card.code(ch) for ch in range(3)] == [4095, 1, 2]
    assert mbpoll(server, "-t", "4", "-r", "205", "127.0.0.1", "1000")[0] == 0
    assert card.code(5) == 819
