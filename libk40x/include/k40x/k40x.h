/*
 * libk40x: the K406/K408 cards' own rules for programs in any language -
 * the card facts, the cards file, a simulated port space and timed output.
 * It never touches a port: a card is driven through libK406 (or libK408).
 *
 * Calls that can fail return an int status: K40X_OK (0) or one of the
 * K40X_ERR_* codes; k40x_last_error() then gives the one-line message, the
 * same text the k40x tool prints. Strings handed out stay valid as long as
 * the object they came from (for the tables: for good).
 */
#ifndef K40X_K40X_H
#define K40X_K40X_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define K40X_API __attribute__((visibility("default")))

enum k40x_status {
	K40X_OK = 0,
	K40X_ERR_ARGUMENT = 1,	 /* an argument outside its documented range */
	K40X_ERR_CARDS_FILE = 2, /* a cards file is bad or cannot be read */
	K40X_ERR_PORT_SPACE = 3, /* a file is no usable simulated port space */
	K40X_ERR_SYSTEM = 4,	 /* the system refused (memory, a call); errno kept */
};

/*
 * The message of this thread's last failed call, one line without a newline;
 * "" when none failed yet. Valid until this thread's next failing call.
 */
K40X_API const char *k40x_last_error(void);

/* ---- Ranges and families: read from the card facts, never restated ---- */

struct k40x_range {
	unsigned config;     /* 0..3: the config code the libraries take */
	const char *name;    /* "LOW..HIGH" in volts */
	double low_volts;    /* at code 0 */
	double high_volts;   /* at code 4095 */
	double offset_volts; /* added to volts before scaling */
	double scale;	     /* codes per volt */
};

/* The number of ranges (4); config codes are 0 up to it. */
K40X_API unsigned k40x_range_count(void);
/* Range `config` into *out; K40X_ERR_ARGUMENT when config >= the count. */
K40X_API int k40x_range_get(unsigned config, struct k40x_range *out);
/*
 * The config code of a range by name (with or without a trailing V or v)
 * or by its code as one digit ("2"); -1 when it is neither.
 */
K40X_API int k40x_range_parse(const char *text);
/* "A, B, C or D": every range's name, for help and error texts. */
K40X_API const char *k40x_range_names(void);
/* The volts a channel in range `config` (< count) puts out for a 12-bit code. */
K40X_API double k40x_code_to_volts(unsigned config, uint16_t code);

enum k40x_family {
	K40X_K406 = 0,
	K40X_K408 = 1,
	K40X_K408_LEGACY = 2, /* the K408 as libK408 drives it */
};

struct k40x_family_info {
	const char *name;	  /* "K406", "K408", "K408 legacy" */
	unsigned channels;	  /* analog channels: 6 or 8 */
	unsigned window;	  /* ports from the base the card answers on */
	unsigned outputs_low;	  /* offset of outputs 7..0 */
	unsigned outputs_high;	  /* offset of outputs 15..8 */
	unsigned inputs_low;	  /* offset of inputs 7..0 */
	unsigned inputs_high;	  /* offset of inputs 15..8 */
	int high_written_first;	  /* the high byte goes out first */
};

/* Facts of a family into *out; K40X_ERR_ARGUMENT for another value. */
K40X_API int k40x_family_get(int family, struct k40x_family_info *out);
/* "K406" or "K408" in any letter case: the family; -1 for anything else. */
K40X_API int k40x_family_parse(const char *text);
/* The offset of channel c's high part (bits 11..8); the low part is the next port. */
K40X_API unsigned k40x_analog_offset(unsigned channel);
/* Digital lines per direction: 16. */
K40X_API unsigned k40x_digital_lines(void);

/* ---- The cards file ---- */

typedef struct k40x_cards k40x_cards;

struct k40x_named_card {
	const char *name;
	int family;		/* K40X_K406 or K40X_K408 */
	uint16_t base;
	int range;		/* config code of every channel without its own; -1: none */
	int channel_ranges[8];	/* each channel's own, -1 for none */
	const char *channel_labels[8]; /* "" for none, as all labels */
	const char *output_labels[16];
	const char *input_labels[16];
	const char *file;	/* the file it is described in */
	unsigned line;		/* of its table there */
	unsigned base_line;	/* of its base there */
	int outputs;		/* the word the outputs hold when the driver loads; -1: not given */
	int any_base;		/* nonzero: the window may lie outside 0x100..0x3FF */
};

/*
 * The cards of every file a program reads (/etc/k40x/cards.toml or
 * $K40X_CARDS, then $XDG_CONFIG_HOME/k40x/cards.toml or
 * ~/.config/k40x/cards.toml), merged. *out is set on K40X_OK only; on
 * K40X_ERR_CARDS_FILE, k40x_last_error() is "PATH:LINE: KEY: what" and
 * k40x_last_error_line() its line (0: the file could not be read).
 */
K40X_API int k40x_cards_load(k40x_cards **out);
/* One file from disk, as above. */
K40X_API int k40x_cards_read_file(const char *path, k40x_cards **out);
/* The line of this thread's last cards file error; 0 when it named none. */
K40X_API unsigned k40x_last_error_line(void);
/* How many cards, in file order. */
K40X_API size_t k40x_cards_count(const k40x_cards *cards);
/* Card `index` (< count) into *out; K40X_ERR_ARGUMENT past the end. */
K40X_API int k40x_cards_get(const k40x_cards *cards, size_t index, struct k40x_named_card *out);
/* Whether two card names are the same, ASCII letter case aside. */
K40X_API int k40x_same_name(const char *a, const char *b);
/* Frees the cards and their strings; null is allowed. */
K40X_API void k40x_cards_free(k40x_cards *cards);

enum k40x_line_kind {
	K40X_CHANNEL = 0, /* an analog channel */
	K40X_OUTPUT = 1,  /* a digital output line */
	K40X_INPUT = 2,	  /* a digital input line */
};

/*
 * A channel or line of the card by its decimal number (below the family's
 * channel count, or k40x_digital_lines()) or by its label, exactly as
 * written: the number, or -1 when the text is neither (or for a null card
 * or text, or an unknown kind or family). Only family and the labels of
 * `card` are read; null labels count as none.
 */
K40X_API int k40x_named_card_find(const struct k40x_named_card *card, int kind, const char *text);

/* ---- A simulated port space file (PORTSIM1) ---- */

typedef struct k40x_portspace k40x_portspace;

struct k40x_access {
	uint64_t number; /* its place among all accesses to the file, from 0 */
	uint16_t port;
	uint8_t value;	 /* the byte written, or the byte a read returned */
	char kind;	 /* 'W' or 'R' */
};

/*
 * Maps the file at path shared, creating and laying it out when it is
 * missing or empty if `create` is nonzero. K40X_ERR_PORT_SPACE with
 * "PATH: why" for a file that is no simulated port space, K40X_ERR_SYSTEM
 * (errno set) when it cannot be opened at all.
 */
K40X_API int k40x_portspace_open(const char *path, int create, k40x_portspace **out);
/* The trace capacity of a file this library or the port layer creates (65536). */
K40X_API uint32_t k40x_portspace_default_capacity(void);
/* Where the trace starts in the file; the planes and header lie before it. */
K40X_API size_t k40x_portspace_trace_offset(void);
/* The length of a file whose trace holds `capacity` entries. */
K40X_API size_t k40x_portspace_file_size(uint32_t capacity);
/* Unmaps; null is allowed. */
K40X_API void k40x_portspace_close(k40x_portspace *space);
/* How many of the latest accesses the trace keeps. */
K40X_API uint32_t k40x_portspace_capacity(const k40x_portspace *space);
/* Accesses made through the file so far, by every process. */
K40X_API uint64_t k40x_portspace_access_count(const k40x_portspace *space);
/* The last byte written to a port (0 if none was). */
K40X_API uint8_t k40x_portspace_written(const k40x_portspace *space, uint16_t port);
/* The byte a read of the port returns. */
K40X_API uint8_t k40x_portspace_input(const k40x_portspace *space, uint16_t port);
/* Sets the byte every later read of the port returns. */
K40X_API void k40x_portspace_set_input(k40x_portspace *space, uint16_t port, uint8_t value);
/*
 * The accesses numbered from `since` (clamped to those still in the trace)
 * up to the count, oldest first, into out[0..max); returns how many it
 * stored. *next gets the number after the last one stored.
 */
K40X_API size_t k40x_portspace_trace(const k40x_portspace *space, uint64_t since,
				     struct k40x_access *out, size_t max, uint64_t *next);
/* Zeroes both planes, the trace and the count. Call it with no program at work on the file. */
K40X_API void k40x_portspace_reset(k40x_portspace *space);

/* A card at `base` as its family's library drives it: codes, outputs, inputs. */
struct k40x_card_state {
	uint16_t codes[8]; /* last code of each channel; 0 beyond the family's */
	uint16_t outputs;  /* the output word last written */
	uint16_t inputs;   /* the input word a program reading the card gets */
};

/* Decodes the card; K40X_ERR_ARGUMENT for an unknown family. */
K40X_API int k40x_portspace_card(const k40x_portspace *space, int family, uint16_t base,
				 struct k40x_card_state *out);
/* Sets the input plane so the family's reader of the card gets `word`. */
K40X_API int k40x_portspace_set_inputs(k40x_portspace *space, int family, uint16_t base,
				       uint16_t word);

/* ---- The output word a card holds, where it can be known ---- */

/*
 * The card's outputs cannot be read back, so a program that changes one
 * line needs the whole word from somewhere. When sim_path is non-null and
 * not empty: the written word of the simulated card in that file (the
 * PORTIO_SIM the program's port layer uses). Otherwise: the word the k40x
 * driver keeps for its card at `base` (/dev/k40x-<base>, opened read-only,
 * K40X_IOC_OUTPUTS; never for K40X_K408_LEGACY, whose word carries its
 * bytes the other way round). Writes that bypass the driver (a program with
 * port permission of its own) are not in that word.
 * Returns 1 with *word set when known; 0 when not: no such file or driver
 * card, no access to it, a driver without the request, or a driver that
 * has written no word yet and was given none. K40X_ERR_ARGUMENT is never
 * returned: an unknown family or null word gives 0.
 */
K40X_API int k40x_kept_outputs(const char *sim_path, int family, uint16_t base, uint16_t *word);

/* ---- Timed output: updates at absolute deadlines on CLOCK_MONOTONIC ---- */

struct k40x_lateness_summary {
	uint64_t count; /* updates measured; the rest is 0 when none */
	int64_t min_ns, median_ns, p99_ns, max_ns;
};

/* Lateness samples in bounded memory; percentiles within 0.1 %, min and max exact. */
typedef struct k40x_lateness k40x_lateness;
K40X_API k40x_lateness *k40x_lateness_new(void); /* null: out of memory */
K40X_API void k40x_lateness_add(k40x_lateness *recorder, int64_t lateness_ns); /* < 0 counts as 0 */
K40X_API void k40x_lateness_summarize(const k40x_lateness *recorder, struct k40x_lateness_summary *out);
K40X_API void k40x_lateness_free(k40x_lateness *recorder);

/*
 * How long before a deadline a run stops sleeping and waits on the clock:
 * fixed_ns >= 0 as chosen, or -1 to learn it from the wake-ups (see
 * timing/wake_margin.h). period_ns > 0.
 */
typedef struct k40x_wake_margin k40x_wake_margin;
K40X_API k40x_wake_margin *k40x_wake_margin_new(int64_t fixed_ns, int64_t period_ns);
K40X_API int64_t k40x_wake_margin_ns(const k40x_wake_margin *margin);
K40X_API int k40x_wake_margin_learned(const k40x_wake_margin *margin);
K40X_API void k40x_wake_margin_woke(k40x_wake_margin *margin, int64_t target_ns, int64_t woke_ns);
K40X_API void k40x_wake_margin_period_done(k40x_wake_margin *margin, int processors_busy);
K40X_API void k40x_wake_margin_free(k40x_wake_margin *margin);

/* The start value and ceiling of a learned margin, in ns. */
K40X_API int64_t k40x_wake_margin_start_ns(void);
K40X_API int64_t k40x_wake_margin_longest_ns(void);

/* Nanoseconds on CLOCK_MONOTONIC. */
K40X_API int64_t k40x_monotonic_ns(void);
/* The period in ns for hz updates a second (hz > 0), to the nearest ns. */
K40X_API int64_t k40x_period_for_hz(double hz);

/* A clock for a run; a null member takes the library's own. */
struct k40x_clock {
	void *context;
	int64_t (*now)(void *context);			 /* ns */
	void (*sleep_until)(void *context, int64_t ns); /* may return early */
	int (*processors_busy)(void *context);		 /* other work wants every processor */
};

/* What a run puts out; prepare may be null. */
struct k40x_steps {
	void *context;
	/* Gets update n ready before its deadline; 0 when there is nothing more. */
	int (*prepare)(void *context, uint64_t n);
	/* Makes update n: all its port writes. */
	void (*update)(void *context, uint64_t n);
};

struct k40x_run_result {
	struct k40x_lateness_summary lateness; /* over the updates made */
	uint64_t missed_deadlines;
	int stopped; /* a stop request ended the run early */
};

/* Runs flags. */
#define K40X_RUN_CATCH_SIGINT 1 /* SIGINT sets *stop (or a flag of the run's own) while it lasts */

/*
 * Makes updates n = 0, 1, ... up to `updates` (UINT64_MAX: no limit) at
 * deadlines period_ns apart, the first at once; sleeping until spin_ns
 * before each (-1: learned) and waiting out the rest on the clock. A late
 * wake counts the deadlines slept through as missed, makes the update at
 * once and goes on from the next deadline on the grid. The run ends when
 * prepare returns 0 or when *stop is set (stop may be null), between
 * updates. clock may be null. With K40X_RUN_CATCH_SIGINT, SIGINT's handler
 * is replaced for the run and put back after. K40X_ERR_ARGUMENT for
 * period_ns <= 0, a null steps or update, or spin_ns < -1.
 */
K40X_API int k40x_run_at_deadlines(int64_t period_ns, uint64_t updates, const struct k40x_steps *steps,
				   volatile sig_atomic_t *stop, int64_t spin_ns,
				   const struct k40x_clock *clock, unsigned flags,
				   struct k40x_run_result *out);

/*
 * For a program that ends because Ctrl-C stopped its run (Python's package
 * calls it for an uncaught k40x.Interrupted): once the process exits, by any
 * path, it ends killed by SIGINT, as an uncaught Ctrl-C ends a program (a
 * shell reports status 130), not with the status it exits with. Exit
 * handlers registered before this call are not run, as with the signal
 * itself; calling it again adds nothing. No port access. K40X_ERR_SYSTEM
 * when the handler cannot be registered.
 */
K40X_API int k40x_exit_as_interrupted(void);

/* What a timed run did, as k40x ramp|play --stats report it. */
struct k40x_timing_report {
	uint64_t updates;
	uint64_t missed_deadlines;
	double hz;
	int realtime;
	int stopped;
	double lateness_us[4]; /* min, median, p99, max, to a tenth of a µs, halves up */
};

K40X_API void k40x_timing_report_of_run(const struct k40x_run_result *run, double hz, int realtime,
					struct k40x_timing_report *out);
/*
 * "11 updates at 100 Hz (real time), 2 missed deadlines, lateness min 3.1 us,
 * median 52.0 us, p99 80.4 us, max 95.2 us, stopped by Ctrl-C" into buffer
 * (NUL-terminated, cut to size); returns the full length.
 */
K40X_API size_t k40x_timing_report_text(const struct k40x_timing_report *report, char *buffer,
					size_t size);

/* A ramp's steps: from `from` to `to` volts at no more than rate V/s, hz updates a second. */
struct k40x_ramp_plan {
	float from;
	float to;
	uint64_t intervals; /* steps after the first; 0 when from == to */
};
K40X_API void k40x_ramp_plan_make(float from, float to, double rate, double hz,
				  struct k40x_ramp_plan *out);
/* Step i's volts: step 0 exactly `from`, every step from `intervals` on exactly `to`. */
K40X_API float k40x_ramp_plan_volts(const struct k40x_ramp_plan *plan, uint64_t step);

/* The bounds of a timed run's arguments, and the words every program refuses with. */
enum k40x_timed_limit_id {
	K40X_LIMIT_UPDATE_HZ = 0, /* updates a second */
	K40X_LIMIT_RAMP_RATE = 1, /* a ramp's volts a second */
	K40X_LIMIT_SPIN_US = 2,	  /* microseconds waited out on the clock */
};

struct k40x_timed_limit {
	double low;
	double high;	  /* inside: low (or above it, when low_open) up to high */
	int low_open;	  /* nonzero: low itself is outside */
	const char *what; /* "updates per second, above 0 and at most 10000" */
};

/* Limit `which` into *out; K40X_ERR_ARGUMENT for another value. */
K40X_API int k40x_timed_limit_get(int which, struct k40x_timed_limit *out);
/* 1 when value is inside limit `which`; 0 outside, for NaN or another `which`. */
K40X_API int k40x_timed_limit_holds(int which, double value);

/*
 * Real-time mode: SCHED_FIFO at a middle priority and locked memory. Returns
 * K40X_OK when granted; else K40X_ERR_SYSTEM with what was refused and why in
 * k40x_last_error(), whatever was granted given back. k40x_realtime_leave()
 * puts the scheduling the process had before back and unlocks its memory.
 */
K40X_API int k40x_realtime_enter(void);
K40X_API void k40x_realtime_leave(void);

/* ---- Fail-safe arming: a card's outputs fall safe when its program dies ---- */

/*
 * Only the kernel driver can do this: it writes the safe state and latches
 * the card ("trips") when the file that armed it is released without a
 * disarm (exit, crash, SIGKILL), or when a heartbeat is set and no write
 * reaches the outputs for that long. While tripped, writes are refused with
 * nothing on the bus until the trip is cleared; reads keep working. These
 * codes are numbered apart from the others so each feature keeps its own.
 */
enum k40x_fail_safe_status {
	K40X_ERR_NO_FAIL_SAFE = 20,  /* this process does not drive the card through
					the driver (PORTIO_SIM set, or no /dev/k40x-<base>) */
	K40X_ERR_NO_SAFE_STATE = 21, /* the cards file gives the card no safe state */
	K40X_ERR_BUSY = 22,	     /* another file holds the card armed */
	K40X_ERR_TRIPPED = 23,	     /* the card is tripped: clear it first */
};

/* In place of a safe code or word: the channel, or the outputs, keep theirs. */
#define K40X_SAFE_KEEP 0xffffffffU

struct k40x_safe_state {
	uint32_t codes[8]; /* each channel's 12-bit code on a trip, or K40X_SAFE_KEEP;
			      K40X_SAFE_KEEP beyond the family's channels */
	uint32_t outputs;  /* the whole output word 0..0xFFFF, or K40X_SAFE_KEEP */
};

/*
 * Card `index`'s safe state from its cards file into *out: each channel's
 * `safe` volts as the library's own conversion makes them a code in the
 * channel's range, and `safe_outputs`. K40X_ERR_NO_SAFE_STATE for a card
 * with neither, K40X_ERR_ARGUMENT past the end. No port is touched.
 */
K40X_API int k40x_cards_safe_state(const k40x_cards *cards, size_t index, struct k40x_safe_state *out);

/* Whether this process drives the card at base through the driver (1) or not (0). */
K40X_API int k40x_fail_safe_supported(uint16_t base);

/*
 * Arms the card at base with *state and a heartbeat of heartbeat_ms (0:
 * none; else K40X_HEARTBEAT_MIN_MS..K40X_HEARTBEAT_MAX_MS of the driver's
 * header, 10..60000): opens /dev/k40x-<base> close-on-exec, so no child
 * inherits it, and stores that file descriptor in *fd. Closing *fd in any
 * way but k40x_fail_safe_disarm() trips the card. Nothing reaches the bus.
 * Results: K40X_OK; K40X_ERR_NO_FAIL_SAFE; K40X_ERR_BUSY; K40X_ERR_TRIPPED;
 * K40X_ERR_ARGUMENT for a null pointer, a heartbeat out of bounds or a
 * state the driver refuses; K40X_ERR_SYSTEM (errno kept) when the file
 * cannot be opened or the driver cannot arm.
 */
K40X_API int k40x_fail_safe_arm(uint16_t base, const struct k40x_safe_state *state, unsigned heartbeat_ms,
				int *fd);
/*
 * Disarms the card armed through fd and closes fd (in every case). Nothing
 * reaches the bus, then or at the close. K40X_OK, or K40X_ERR_SYSTEM (errno
 * kept: EINVAL when fd does not hold the card armed).
 */
K40X_API int k40x_fail_safe_disarm(int fd);
/*
 * Clears a trip of the card at base (the device file opened for writing:
 * the driver's group); a card not tripped stays as it is. Nothing reaches
 * the bus. K40X_OK, K40X_ERR_NO_FAIL_SAFE, or K40X_ERR_SYSTEM (errno kept).
 */
K40X_API int k40x_fail_safe_clear(uint16_t base);

enum k40x_fail_safe_word {
	K40X_DISARMED = 0,
	K40X_ARMED = 1,	  /* the line goes on with the holder's pid and heartbeat */
	K40X_TRIPPED = 2, /* the line goes on with the cause and time of the trip */
};

struct k40x_fail_safe {
	int word;	 /* enum k40x_fail_safe_word */
	char line[128]; /* the driver's whole line, as its fail_safe attribute gives it */
};

/*
 * The card's state from the driver's sysfs attribute fail_safe into *out.
 * K40X_OK; K40X_ERR_NO_FAIL_SAFE; K40X_ERR_SYSTEM when the attribute cannot
 * be read or says something else. No port is touched.
 */
K40X_API int k40x_fail_safe_state(uint16_t base, struct k40x_fail_safe *out);

/* ---- Input events: each change of some of a card's inputs ---- */

/*
 * Where the k40x kernel driver serves the card (and PORTIO_SIM is not
 * set), the driver polls the inputs from a timer while a line is watched
 * and the GPIO character device hands each edge over with the kernel's
 * timestamp: one v2 line request (both edges, realtime clock) on the
 * inputs asked for, at offsets 16.. of the GPIO chip under the card's
 * device (/sys/class/k40x/k40x-<base>/device/gpiochipN). This process then
 * reads no port. A pulse shorter than the driver's poll period (its
 * poll_hz, 1000 by default) can be missed. Elsewhere the watch polls
 * through the caller's poller, which reads the card as the family's
 * library does (on the simulated card: the file), and misses a pulse
 * shorter than the interval.
 */
typedef struct k40x_inputs k40x_inputs;

enum k40x_inputs_source {
	K40X_INPUTS_KERNEL = 0, /* the driver's edge events */
	K40X_INPUTS_POLL = 1,	/* reads through the poller */
};

struct k40x_input_event {
	unsigned line;	 /* input 0..15 */
	int rising;	 /* 1: went high; 0: went low */
	int64_t time_ns; /* CLOCK_REALTIME: the kernel's time of the edge, or of the read that saw it */
	int source;	 /* enum k40x_inputs_source */
};

struct k40x_input_poller {
	void *context;
	uint16_t (*read)(void *context); /* the 16 inputs, bit n input n */
	int64_t interval_ns;		 /* between two reads: 1 ms (1000000) .. 60 s */
};

/* Polls even where the driver serves the card. */
#define K40X_INPUTS_POLL_ONLY 1u

/*
 * Watches the inputs in `mask` (nonzero; bit n input n) of the card at
 * `base`; poller may be null where only the kernel's events will do.
 * Reads the watched inputs once to begin (the driver's GPIO chip, or the
 * poller). K40X_ERR_ARGUMENT for mask 0, unknown flags, a poller without
 * read or with an interval out of range, or no driver and no poller;
 * K40X_ERR_SYSTEM (errno set) when the GPIO chip refuses: EACCES for a
 * process outside the group k40x, EBUSY while another consumer holds one
 * of the lines.
 */
K40X_API int k40x_inputs_open(uint16_t base, uint16_t mask, const struct k40x_input_poller *poller,
			      unsigned flags, k40x_inputs **out);
/*
 * The next change, oldest first, into *out: waits up to timeout_ns (< 0:
 * for good; 0: only a change already seen). Returns 1 with the event, 0
 * when the time ran out, or -K40X_ERR_SYSTEM when the wait failed. Changes
 * seen by one poll come in line order with the same time_ns.
 */
K40X_API int k40x_inputs_next(k40x_inputs *watch, int64_t timeout_ns, struct k40x_input_event *out);
/* Where the events come from: enum k40x_inputs_source. */
K40X_API int k40x_inputs_source(const k40x_inputs *watch);
/* The GPIO chip's device file ("/dev/gpiochip3") for the kernel's events, else "". */
K40X_API const char *k40x_inputs_chip(const k40x_inputs *watch);
/* The watched inputs as of the last event handed out (at first: as read at open); other bits 0. */
K40X_API uint16_t k40x_inputs_word(const k40x_inputs *watch);
/* Ends the watch (the kernel stops polling once no line is watched); null is allowed. */
K40X_API void k40x_inputs_close(k40x_inputs *watch);

/* ---- Kernel-timed output: the driver's timer plays scans queued ahead ---- */

/*
 * Where the k40x kernel driver serves the card (and PORTIO_SIM is not
 * set), its IIO device k40x-<base> (/sys/bus/iio/devices/iio:deviceN) has
 * an output buffer, and its trigger k40x-<base>-timer an hrtimer that
 * writes one scan a tick: each enabled channel's code, in channel order,
 * as the family's two bytes, under the card's lock. This process only
 * queues scans ahead; its scheduling matters only when the buffer runs
 * dry. Setting the trigger, the buffer and the scan elements takes root
 * (the IIO core's files).
 */
enum k40x_stream_status {
	K40X_ERR_NO_KERNEL_TIMING = 30, /* the driver does not serve the card in this
					   process (PORTIO_SIM, direct ports, no IIO device) */
};

/* The driver's counters of a run (its stream_* files). */
struct k40x_stream_counters {
	uint64_t scans;	      /* written to the card */
	uint64_t underruns;   /* ticks with no scan queued, which wrote nothing; not
				 counted: those before the first scan and after the last */
	uint64_t late;	      /* ticks written a period or more after they were due */
	uint64_t lateness[5]; /* written scans by lateness: < 10 us, 10-100 us,
				 100 us-1 ms, 1-10 ms, 10 ms or more */
};

/*
 * 1 when the card at base can be kernel-timed in this process; else 0,
 * and k40x_last_error() says why (code K40X_ERR_NO_KERNEL_TIMING). Reads
 * sysfs only; no port is touched.
 */
K40X_API int k40x_kernel_timing_supported(uint16_t base);

/*
 * The code the family libraries' DaFloat writes for `volts` in range
 * `config` (< k40x_range_count(); 0 for another config), volts inside the
 * range: what a scan holds for the same volts.
 */
K40X_API uint16_t k40x_volts_to_code(unsigned config, float volts);

struct k40x_stream_steps {
	void *context;
	/* Codes (0..4095) of scan n, one per channel as given, into codes; 0 when there is no more. */
	int (*scan)(void *context, uint64_t n, uint16_t *codes);
};

/*
 * Plays scans 0 .. updates-1 (UINT64_MAX: until scan returns 0) on the
 * `count` distinct channels (0..7, any order) of the card at base, hz
 * scans a second (1..20000). Sets the card's trigger, its
 * sampling_frequency, play-once mode, the channels' scan elements and a
 * buffer of about half a second; enables it; writes scans to
 * /dev/iio:deviceN as the buffer takes them (little-endian u16 codes,
 * channel order), sleeping while it is full; at the end waits until
 * stream_scans reaches the scans written, then disables the buffer. What
 * reaches the bus is the driver's writes of exactly those scans. When
 * *stop (may be null) is set, the buffer is disabled at once and the
 * scans still queued are dropped; *stopped is then 1. *out gets the
 * counters in every case once the run started.
 * Results: K40X_OK; K40X_ERR_ARGUMENT (a null pointer, no channel, a
 * channel repeated or above 7, hz out of range); K40X_ERR_NO_KERNEL_TIMING;
 * K40X_ERR_SYSTEM (errno kept) when the driver refuses or fails: EBUSY a
 * stream plays on the card already, ESHUTDOWN the card is tripped or
 * tripped during the run, EACCES not root.
 */
K40X_API int k40x_stream_run(uint16_t base, const unsigned *channels, size_t count, unsigned hz,
			     uint64_t updates, const struct k40x_stream_steps *steps,
			     volatile sig_atomic_t *stop, struct k40x_stream_counters *out, int *stopped);

/*
 * A kernel-timed run's report: updates = scans; missed_deadlines =
 * underruns + late; realtime 0; each lateness figure the upper bound of
 * the bin holding it: 10, 100, 1000 or 10000 us (10000 also for 10 ms or
 * more), 0 when nothing was written.
 */
K40X_API void k40x_timing_report_of_stream(const struct k40x_stream_counters *counters, double hz,
					   int stopped, struct k40x_timing_report *out);
/*
 * "8 updates at 1000 Hz (kernel-timed), 1 missed deadlines (0 underruns,
 * 1 late), lateness at most min 10.0 us, median 10.0 us, p99 100.0 us, max
 * 100.0 us" into buffer (NUL-terminated, cut to size); returns the full length.
 * A figure in the open last bin reads "10000.0 us or more".
 */
K40X_API size_t k40x_stream_report_text(const struct k40x_stream_counters *counters, double hz, int stopped,
					char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* K40X_K40X_H */
