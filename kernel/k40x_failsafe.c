// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * Fail-safe arming: one open device file holds a card armed with a safe
 * state. When that file is released without a disarm (the process ended,
 * however), or when a heartbeat is set and no write reached the card for
 * that long, the driver writes the safe state under the card's lock and
 * latches the card ("trips"): every write path then refuses to write until
 * the trip is cleared, through the fail_safe attribute or the device file.
 *
 * The heartbeat costs a write one clock read: the write stamps the time,
 * and the timer, when it fires, looks at the stamp and either trips or
 * waits for the stamp's own deadline. The card's lock is a mutex, so the
 * timer only queues the check, which runs in a work item.
 *
 * State changes notify fail_safe's readers (poll, POLLPRI).
 */
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/hrtimer.h>
#include <linux/ktime.h>
#include <linux/sched.h>
#include <linux/sysfs.h>
#include <linux/timekeeping.h>
#include <linux/workqueue.h>

#include "k40x.h"

enum k40x_failsafe_state {
	K40X_DISARMED,
	K40X_ARMED,
	K40X_TRIPPED,
};

/* Why a card tripped: the word fail_safe shows. */
enum k40x_trip_cause {
	K40X_TRIP_RELEASE,
	K40X_TRIP_HEARTBEAT,
};

static const char *const cause_words[] = {
	[K40X_TRIP_RELEASE] = "release",
	[K40X_TRIP_HEARTBEAT] = "heartbeat",
};

/* All but the timer and the work under the card's lock. */
struct k40x_failsafe {
	struct k40x_card *card;
	enum k40x_failsafe_state state;
	const struct file *holder;	/* while armed */
	pid_t pid;			/* the process that armed it */
	u32 safe_code[K40X_MAX_CHANNELS];
	u32 safe_outputs;
	u32 heartbeat_ms;		/* 0: none */
	ktime_t last_write;		/* while armed with a heartbeat */
	enum k40x_trip_cause cause;	/* while tripped */
	time64_t tripped_at;		/* seconds since the epoch */
	bool refusal_logged;		/* once per trip */
	struct hrtimer timer;
	struct work_struct check;
};

static void notify_readers(struct k40x_failsafe *fs)
{
	sysfs_notify(&fs->card->dev->kobj, NULL, "fail_safe");
}

/*
 * Writes the safe state as the other paths write: each safe channel, high
 * part then low byte, in channel order, then the output word, low byte
 * then high; then latches. Card's lock held.
 */
static void trip(struct k40x_failsafe *fs, enum k40x_trip_cause cause)
{
	struct k40x_card *card = fs->card;
	const struct k40x_family_facts *f = card->family;
	unsigned int c;

	for (c = 0; c < f->channels; c++) {
		if (fs->safe_code[c] == K40X_SAFE_KEEP)
			continue;
		k40x_write_code(card, c, fs->safe_code[c]);
	}
	if (fs->safe_outputs != K40X_SAFE_KEEP)
		k40x_write_outputs(card, fs->safe_outputs);
	fs->state = K40X_TRIPPED;
	fs->holder = NULL;
	fs->cause = cause;
	fs->tripped_at = ktime_get_real_seconds();
	fs->refusal_logged = false;
	/* The callback only queues the check: no wait on this lock. */
	hrtimer_cancel(&fs->timer);
	if (cause == K40X_TRIP_RELEASE)
		dev_warn(card->dev, "%s: fail-safe tripped: pid %d released the card without disarming it; safe state written, writes refused until cleared\n",
			 card->name, fs->pid);
	else
		dev_warn(card->dev, "%s: fail-safe tripped: no write for %u ms (heartbeat of pid %d); safe state written, writes refused until cleared\n",
			 card->name, fs->heartbeat_ms, fs->pid);
	notify_readers(fs);
}

static enum hrtimer_restart heartbeat_due(struct hrtimer *timer)
{
	struct k40x_failsafe *fs = container_of(timer, struct k40x_failsafe, timer);

	queue_work(system_highpri_wq, &fs->check);
	return HRTIMER_NORESTART;
}

/* Trips if the last write is a heartbeat old, else waits for its deadline. */
static void check_heartbeat(struct work_struct *work)
{
	struct k40x_failsafe *fs = container_of(work, struct k40x_failsafe, check);
	ktime_t deadline;

	mutex_lock(&fs->card->lock);
	if (fs->state == K40X_ARMED && fs->heartbeat_ms) {
		deadline = ktime_add_ms(fs->last_write, fs->heartbeat_ms);
		if (ktime_compare(ktime_get(), deadline) >= 0)
			trip(fs, K40X_TRIP_HEARTBEAT);
		else
			hrtimer_start(&fs->timer, deadline, HRTIMER_MODE_ABS);
	}
	mutex_unlock(&fs->card->lock);
}

int k40x_may_write(struct k40x_card *card)
{
	struct k40x_failsafe *fs = card->failsafe;

	lockdep_assert_held(&card->lock);
	if (likely(fs->state != K40X_TRIPPED))
		return 0;
	/* Said once: some paths cannot hand the error to their caller. */
	if (!fs->refusal_logged) {
		dev_warn(card->dev, "%s: write refused: the fail-safe tripped (%s); clear it through fail_safe\n",
			 card->name, cause_words[fs->cause]);
		fs->refusal_logged = true;
	}
	return -K40X_TRIPPED_ERRNO;
}

void k40x_output_written(struct k40x_card *card)
{
	struct k40x_failsafe *fs = card->failsafe;

	lockdep_assert_held(&card->lock);
	if (fs->state == K40X_ARMED && fs->heartbeat_ms)
		fs->last_write = ktime_get();
}

static bool arm_is_valid(const struct k40x_card *card,
			 const struct k40x_arm *arm)
{
	bool any = arm->safe_outputs != K40X_SAFE_KEEP;
	unsigned int c;

	if (arm->reserved[0] || arm->reserved[1])
		return false;
	if (any && arm->safe_outputs > 0xffff)
		return false;
	if (arm->heartbeat_ms && (arm->heartbeat_ms < K40X_HEARTBEAT_MIN_MS ||
				  arm->heartbeat_ms > K40X_HEARTBEAT_MAX_MS))
		return false;
	for (c = 0; c < K40X_MAX_CHANNELS; c++) {
		if (arm->safe_code[c] == K40X_SAFE_KEEP)
			continue;
		if (c >= card->family->channels ||
		    arm->safe_code[c] > K40X_CODE_MAX)
			return false;
		any = true;
	}
	return any;
}

long k40x_failsafe_arm(struct k40x_card *card, const struct file *file,
		       const struct k40x_arm *arm)
{
	struct k40x_failsafe *fs = card->failsafe;
	long ret = 0;

	if (!arm_is_valid(card, arm))
		return -EINVAL;
	mutex_lock(&card->lock);
	if (fs->state == K40X_TRIPPED) {
		ret = -K40X_TRIPPED_ERRNO;
	} else if (fs->state == K40X_ARMED) {
		ret = -EBUSY;
	} else {
		memcpy(fs->safe_code, arm->safe_code, sizeof(fs->safe_code));
		fs->safe_outputs = arm->safe_outputs;
		fs->heartbeat_ms = arm->heartbeat_ms;
		fs->holder = file;
		fs->pid = task_tgid_nr(current);
		fs->state = K40X_ARMED;
		fs->last_write = ktime_get();
		if (fs->heartbeat_ms)
			hrtimer_start(&fs->timer, ms_to_ktime(fs->heartbeat_ms),
				      HRTIMER_MODE_REL);
	}
	mutex_unlock(&card->lock);
	if (!ret)
		notify_readers(fs);
	return ret;
}

long k40x_failsafe_disarm(struct k40x_card *card, const struct file *file)
{
	struct k40x_failsafe *fs = card->failsafe;
	long ret = -EINVAL;

	mutex_lock(&card->lock);
	if (fs->state == K40X_ARMED && fs->holder == file) {
		fs->state = K40X_DISARMED;
		fs->holder = NULL;
		/* A check already queued finds the card disarmed. */
		hrtimer_cancel(&fs->timer);
		ret = 0;
	}
	mutex_unlock(&card->lock);
	if (!ret)
		notify_readers(fs);
	return ret;
}

void k40x_failsafe_release(struct k40x_card *card, const struct file *file)
{
	struct k40x_failsafe *fs = card->failsafe;

	mutex_lock(&card->lock);
	if (fs->state == K40X_ARMED && fs->holder == file)
		trip(fs, K40X_TRIP_RELEASE);
	mutex_unlock(&card->lock);
}

void k40x_failsafe_clear(struct k40x_card *card)
{
	struct k40x_failsafe *fs = card->failsafe;
	bool cleared;

	mutex_lock(&card->lock);
	cleared = fs->state == K40X_TRIPPED;
	if (cleared)
		fs->state = K40X_DISARMED;
	mutex_unlock(&card->lock);
	if (!cleared)
		return;
	dev_info(card->dev, "%s: fail-safe trip cleared; writes accepted again\n",
		 card->name);
	notify_readers(fs);
}

static void failsafe_stop(void *data)
{
	struct k40x_failsafe *fs = data;

	/* No file is open, so nothing arms the timer again. */
	hrtimer_cancel(&fs->timer);
	cancel_work_sync(&fs->check);
}

int k40x_failsafe_setup(struct k40x_card *card)
{
	struct k40x_failsafe *fs;

	fs = devm_kzalloc(card->dev, sizeof(*fs), GFP_KERNEL);
	if (!fs)
		return -ENOMEM;
	fs->card = card;
	fs->state = K40X_DISARMED;
	hrtimer_init(&fs->timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
	fs->timer.function = heartbeat_due;
	INIT_WORK(&fs->check, check_heartbeat);
	card->failsafe = fs;
	return devm_add_action_or_reset(card->dev, failsafe_stop, fs);
}

static ssize_t fail_safe_show(struct device *dev,
			      struct device_attribute *attr, char *buf)
{
	struct k40x_card *card = dev_get_drvdata(dev);
	struct k40x_failsafe *fs = card->failsafe;
	ssize_t len;

	mutex_lock(&card->lock);
	switch (fs->state) {
	case K40X_ARMED:
		len = sysfs_emit(buf, "armed pid=%d heartbeat_ms=%u\n",
				 fs->pid, fs->heartbeat_ms);
		break;
	case K40X_TRIPPED:
		len = sysfs_emit(buf, "tripped cause=%s pid=%d time=%lld\n",
				 cause_words[fs->cause], fs->pid,
				 (long long)fs->tripped_at);
		break;
	default:
		len = sysfs_emit(buf, "disarmed\n");
	}
	mutex_unlock(&card->lock);
	return len;
}

static ssize_t fail_safe_store(struct device *dev,
			       struct device_attribute *attr, const char *buf,
			       size_t len)
{
	if (!sysfs_streq(buf, "clear"))
		return -EINVAL;
	k40x_failsafe_clear(dev_get_drvdata(dev));
	return len;
}
static DEVICE_ATTR_RW(fail_safe);

static struct attribute *k40x_failsafe_attrs[] = {
	&dev_attr_fail_safe.attr,
	NULL,
};

const struct attribute_group k40x_failsafe_group = {
	.attrs = k40x_failsafe_attrs,
};
