"""libk40x.so.0, the product's own library, as ctypes declares it: the card
facts, the cards file, the simulated port space and timed output all come
from it, so this package states none of their rules itself."""

from __future__ import annotations

import ctypes
from functools import cache
from typing import Any

from . import _library

_u16, _u32, _u64, _i64 = ctypes.c_uint16, ctypes.c_uint32, ctypes.c_uint64, ctypes.c_int64
_int, _uint, _size, _str = ctypes.c_int, ctypes.c_uint, ctypes.c_size_t, ctypes.c_char_p

OK = 0
ERR_CARDS_FILE = 2
ERR_PORT_SPACE = 3
ERR_SYSTEM = 4
ERR_ARGUMENT = 1
ERR_NO_FAIL_SAFE = 20
ERR_NO_SAFE_STATE = 21
ERR_NO_KERNEL_TIMING = 30
SAFE_KEEP = 0xFFFFFFFF
RUN_CATCH_SIGINT = 1
NO_LIMIT = 2**64 - 1
FAMILIES = {"K406": 0, "K408": 1, "K408 legacy": 2}  # the C interface's numbering
LINE_KINDS = {"channel": 0, "output": 1, "input": 2}
LIMIT_UPDATE_HZ, LIMIT_RAMP_RATE, LIMIT_SPIN_US = 0, 1, 2


class RangeInfo(ctypes.Structure):
    _fields_ = [("config", _uint), ("name", _str), ("low_volts", ctypes.c_double),
                ("high_volts", ctypes.c_double), ("offset_volts", ctypes.c_double),
                ("scale", ctypes.c_double)]


class FamilyInfo(ctypes.Structure):
    _fields_ = [("name", _str), ("channels", _uint), ("window", _uint), ("outputs_low", _uint),
                ("outputs_high", _uint), ("inputs_low", _uint), ("inputs_high", _uint),
                ("high_written_first", _int)]


class NamedCardInfo(ctypes.Structure):
    _fields_ = [("name", _str), ("family", _int), ("base", _u16), ("range", _int),
                ("channel_ranges", _int * 8), ("channel_labels", _str * 8),
                ("output_labels", _str * 16), ("input_labels", _str * 16), ("file", _str),
                ("line", _uint), ("base_line", _uint), ("outputs", _int), ("any_base", _int)]


class TimedLimit(ctypes.Structure):
    _fields_ = [("low", ctypes.c_double), ("high", ctypes.c_double), ("low_open", _int), ("what", _str)]


class SafeState(ctypes.Structure):
    _fields_ = [("codes", _u32 * 8), ("outputs", _u32)]


class AccessInfo(ctypes.Structure):
    _fields_ = [("number", _u64), ("port", _u16), ("value", ctypes.c_uint8), ("kind", ctypes.c_char)]


class CardState(ctypes.Structure):
    _fields_ = [("codes", _u16 * 8), ("outputs", _u16), ("inputs", _u16)]


class LatenessSummary(ctypes.Structure):
    _fields_ = [("count", _u64), ("min_ns", _i64), ("median_ns", _i64), ("p99_ns", _i64),
                ("max_ns", _i64)]


class RunResult(ctypes.Structure):
    _fields_ = [("lateness", LatenessSummary), ("missed_deadlines", _u64), ("stopped", _int)]


class TimingReport(ctypes.Structure):
    _fields_ = [("updates", _u64), ("missed_deadlines", _u64), ("hz", ctypes.c_double),
                ("realtime", _int), ("stopped", _int), ("lateness_us", ctypes.c_double * 4)]


class RampPlan(ctypes.Structure):
    _fields_ = [("start", ctypes.c_float), ("stop", ctypes.c_float), ("intervals", _u64)]


NowFunction = ctypes.CFUNCTYPE(_i64, ctypes.c_void_p)
SleepFunction = ctypes.CFUNCTYPE(None, ctypes.c_void_p, _i64)
BusyFunction = ctypes.CFUNCTYPE(_int, ctypes.c_void_p)
PrepareFunction = ctypes.CFUNCTYPE(_int, ctypes.c_void_p, _u64)
UpdateFunction = ctypes.CFUNCTYPE(None, ctypes.c_void_p, _u64)


class ClockHooks(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("now", NowFunction), ("sleep_until", SleepFunction),
                ("processors_busy", BusyFunction)]


class Steps(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("prepare", PrepareFunction), ("update", UpdateFunction)]


ReadFunction = ctypes.CFUNCTYPE(_u16, ctypes.c_void_p)


class InputPoller(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("read", ReadFunction), ("interval_ns", _i64)]


class InputEventInfo(ctypes.Structure):
    _fields_ = [("line", _uint), ("rising", _int), ("time_ns", _i64), ("source", _int)]


class StreamCounters(ctypes.Structure):
    _fields_ = [("scans", _u64), ("underruns", _u64), ("late", _u64), ("lateness", _u64 * 5)]


ScanFunction = ctypes.CFUNCTYPE(_int, ctypes.c_void_p, _u64, ctypes.POINTER(_u16))


class StreamSteps(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("scan", ScanFunction)]


INPUTS_KERNEL = 0
INPUTS_POLL = 1

_p = ctypes.POINTER
_handle = ctypes.c_void_p

LIBK40X = _library.LibraryFile("libk40x.so.0", "libk40x0", (
    ("k40x_last_error", (), _str),
    ("k40x_last_error_line", (), _uint),
    ("k40x_range_count", (), _uint),
    ("k40x_range_get", (_uint, _p(RangeInfo)), _int),
    ("k40x_range_parse", (_str,), _int),
    ("k40x_range_names", (), _str),
    ("k40x_code_to_volts", (_uint, _u16), ctypes.c_double),
    ("k40x_family_get", (_int, _p(FamilyInfo)), _int),
    ("k40x_family_parse", (_str,), _int),
    ("k40x_analog_offset", (_uint,), _uint),
    ("k40x_digital_lines", (), _uint),
    ("k40x_cards_load", (_p(_handle),), _int),
    ("k40x_cards_read_file", (_str, _p(_handle)), _int),
    ("k40x_cards_count", (_handle,), _size),
    ("k40x_cards_get", (_handle, _size, _p(NamedCardInfo)), _int),
    ("k40x_cards_free", (_handle,), None),
    ("k40x_same_name", (_str, _str), _int),
    ("k40x_cards_safe_state", (_handle, _size, _p(SafeState)), _int),
    ("k40x_fail_safe_arm", (_u16, _p(SafeState), _uint, _p(_int)), _int),
    ("k40x_fail_safe_disarm", (_int,), _int),
    ("k40x_named_card_find", (_p(NamedCardInfo), _int, _str), _int),
    ("k40x_kept_outputs", (_str, _int, _u16, _p(_u16)), _int),
    ("k40x_portspace_open", (_str, _int, _p(_handle)), _int),
    ("k40x_portspace_close", (_handle,), None),
    ("k40x_portspace_default_capacity", (), _u32),
    ("k40x_portspace_trace_offset", (), _size),
    ("k40x_portspace_file_size", (_u32,), _size),
    ("k40x_portspace_capacity", (_handle,), _u32),
    ("k40x_portspace_access_count", (_handle,), _u64),
    ("k40x_portspace_written", (_handle, _u16), ctypes.c_uint8),
    ("k40x_portspace_input", (_handle, _u16), ctypes.c_uint8),
    ("k40x_portspace_set_input", (_handle, _u16, ctypes.c_uint8), None),
    ("k40x_portspace_trace", (_handle, _u64, _p(AccessInfo), _size, _p(_u64)), _size),
    ("k40x_portspace_reset", (_handle,), None),
    ("k40x_portspace_card", (_handle, _int, _u16, _p(CardState)), _int),
    ("k40x_portspace_set_inputs", (_handle, _int, _u16, _u16), _int),
    ("k40x_lateness_new", (), _handle),
    ("k40x_lateness_add", (_handle, _i64), None),
    ("k40x_lateness_summarize", (_handle, _p(LatenessSummary)), None),
    ("k40x_lateness_free", (_handle,), None),
    ("k40x_wake_margin_new", (_i64, _i64), _handle),
    ("k40x_wake_margin_ns", (_handle,), _i64),
    ("k40x_wake_margin_learned", (_handle,), _int),
    ("k40x_wake_margin_woke", (_handle, _i64, _i64), None),
    ("k40x_wake_margin_period_done", (_handle, _int), None),
    ("k40x_wake_margin_free", (_handle,), None),
    ("k40x_wake_margin_start_ns", (), _i64),
    ("k40x_wake_margin_longest_ns", (), _i64),
    ("k40x_monotonic_ns", (), _i64),
    ("k40x_period_for_hz", (ctypes.c_double,), _i64),
    ("k40x_run_at_deadlines", (_i64, _u64, _p(Steps), _p(ctypes.c_int), _i64, _p(ClockHooks), _uint,
                               _p(RunResult)), _int),
    ("k40x_timing_report_of_run", (_p(RunResult), ctypes.c_double, _int, _p(TimingReport)), None),
    ("k40x_timing_report_text", (_p(TimingReport), _str, _size), _size),
    ("k40x_ramp_plan_make", (ctypes.c_float, ctypes.c_float, ctypes.c_double, ctypes.c_double,
                             _p(RampPlan)), None),
    ("k40x_ramp_plan_volts", (_p(RampPlan), _u64), ctypes.c_float),
    ("k40x_timed_limit_get", (_int, _p(TimedLimit)), _int),
    ("k40x_timed_limit_holds", (_int, ctypes.c_double), _int),
    ("k40x_realtime_enter", (), _int),
    ("k40x_realtime_leave", (), None),
    ("k40x_inputs_open", (_u16, _u16, _p(InputPoller), _uint, _p(_handle)), _int),
    ("k40x_inputs_next", (_handle, _i64, _p(InputEventInfo)), _int),
    ("k40x_inputs_source", (_handle,), _int),
    ("k40x_inputs_chip", (_handle,), _str),
    ("k40x_inputs_word", (_handle,), _u16),
    ("k40x_inputs_close", (_handle,), None),
    ("k40x_exit_as_interrupted", (), _int),
    ("k40x_kernel_timing_supported", (_u16,), _int),
    ("k40x_volts_to_code", (_uint, ctypes.c_float), _u16),
    ("k40x_stream_run", (_u16, _p(_uint), _size, _uint, _u64, _p(StreamSteps), _p(ctypes.c_int),
                         _p(StreamCounters), _p(_int)), _int),
    ("k40x_timing_report_of_stream", (_p(StreamCounters), ctypes.c_double, _int, _p(TimingReport)), None),
    ("k40x_stream_report_text", (_p(StreamCounters), ctypes.c_double, _int, _str, _size), _size),
), reaches_ports=False)


@cache
def lib() -> Any:
    """The loaded library, on first use: importing the package loads nothing."""
    return _library.load(LIBK40X)


def last_error() -> str:
    return str(lib().k40x_last_error().decode("utf-8", "replace"))


def text(value: bytes | None) -> str:
    return "" if value is None else value.decode("utf-8")
