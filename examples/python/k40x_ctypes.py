#!/usr/bin/env python3
"""Drives the K406 library from Python through ctypes, on a simulated card.

Sets channel 3 of a K408 card at 0x2C0 to 2.5 V in the -5..5 V range and
switches outputs 0 and 15 on; flips inputs in the simulated card's file and
reads them back through the library; then shows what the card received.

Usage: k40x_ctypes.py [PATH/TO/libK406.so.2]
Uses PORTIO_SIM if set, else a card file in a temporary directory.
"""
import ctypes
import ctypes.util
import mmap
import os
import sys
import tempfile

# The simulated port space file: written plane at 64, input plane after it.
WRITTEN_PLANE = 64
INPUT_PLANE = WRITTEN_PLANE + 65536
RANGE_PM_5V = 2


def load_library(path):
    lib = ctypes.CDLL(path or ctypes.util.find_library("K406") or "libK406.so.2")
    u16 = ctypes.c_uint16
    lib.K408_DriverInit.restype = u16
    lib.K408_DaFloat.argtypes = [u16, u16, u16, ctypes.c_float]
    lib.K408_DaFloat.restype = u16
    lib.K408_DO.argtypes = [u16, u16]
    lib.K408_DO.restype = None
    lib.K408_DI.argtypes = [u16]
    lib.K408_DI.restype = u16
    return lib


def main():
    # The library reads PORTIO_SIM on its first call, so set it before.
    if not os.environ.get("PORTIO_SIM"):
        os.environ["PORTIO_SIM"] = os.path.join(tempfile.mkdtemp(), "card.portsim")
    card_file = os.environ["PORTIO_SIM"]
    lib = load_library(sys.argv[1] if len(sys.argv) > 1 else None)
    if lib.K408_DriverInit() != 0:
        sys.exit("no port access: PORTIO_SIM=%s cannot be used" % card_file)

    base = 0x2C0
    if lib.K408_DaFloat(base, 3, RANGE_PM_5V, 2.5) != 0:
        sys.exit("K408_DaFloat refused the call")
    lib.K408_DO(base, 0x8001)

    with open(card_file, "r+b") as f, mmap.mmap(f.fileno(), 0) as ports:
        # A K408 card reads inputs 7..0 at base + 0x10 and 15..8 at base + 0x11.
        ports[INPUT_PLANE + base + 0x10] = 0x34
        ports[INPUT_PLANE + base + 0x11] = 0x12
        inputs = lib.K408_DI(base)
        code = (ports[WRITTEN_PLANE + base + 6] & 0x0F) << 8 | ports[WRITTEN_PLANE + base + 7]
        outputs = ports[WRITTEN_PLANE + base + 0x11] << 8 | ports[WRITTEN_PLANE + base + 0x10]

    print("channel 3 code %d (%.4f V), outputs 0x%04X, inputs 0x%04X" %
          (code, code / 409.5 - 5, outputs, inputs))
    if (code, outputs, inputs) != (3071, 0x8001, 0x1234):
        sys.exit("the card did not get what was sent")


if __name__ == "__main__":
    main()
