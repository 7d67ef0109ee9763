#include "kernel_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <optional>
#include <unistd.h>

#include "fail_safe.h"
#include "sysfs_attribute.h"

namespace card {
namespace {

constexpr const char* kIioDevices = "/sys/bus/iio/devices";

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void nap_ns(int64_t ns) {
    const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    nanosleep(&t, nullptr);  // a signal ends it early, so a stop is seen at once
}

// The directory under /sys/bus/iio/devices whose entry starts with `kind`
// and whose name is `name`; "" when there is none.
std::string iio_named(const char* kind, const std::string& name) {
    DIR* dir = opendir(kIioDevices);
    if (!dir) return "";
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, kind, std::strlen(kind)) != 0) continue;
        const std::string path = std::string(kIioDevices) + "/" + entry->d_name;
        if (read_attribute(path + "/name") == name) {
            found = path;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string card_name(uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "k40x-%x", unsigned{base});
    return text;
}

std::string card_at(uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "the card at 0x%X", unsigned{base});
    return text;
}

bool read_counters(const std::string& device, StreamCounters& out) {
    const auto number = [&](const char* attribute, uint64_t& to) {
        const auto text = read_attribute(device + "/" + attribute);
        unsigned long long value = 0;
        if (!text || std::sscanf(text->c_str(), "%llu", &value) != 1) return false;
        to = value;
        return true;
    };
    const auto bins = read_attribute(device + "/stream_lateness");
    unsigned long long b[5];
    if (!bins || std::sscanf(bins->c_str(), "%llu %llu %llu %llu %llu", &b[0], &b[1], &b[2], &b[3], &b[4]) != 5)
        return false;
    std::copy(b, b + 5, out.lateness.begin());
    return number("stream_scans", out.scans) && number("stream_underruns", out.underruns) &&
           number("stream_late", out.late);
}

// One open stream: the device's files and what was queued so far.
class Stream {
public:
    Stream(uint16_t base, std::string device) : base_(base), device_(std::move(device)) {}
    ~Stream() { disable(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Sets the trigger, rate, channels and buffer, and enables it.
    int start(const std::vector<uint16_t>& sorted, uint32_t hz, uint32_t length, std::string& message) {
        const std::string trigger = iio_named("trigger", card_name(base_) + "-timer");
        if (read_attribute(device_ + "/buffer0/enable") == "1") {
            message = "another stream plays on " + card_at(base_) + " now";
            return EBUSY;
        }
        const struct {
            std::string path, value;
        } settings[] = {
            {device_ + "/trigger/current_trigger", card_name(base_) + "-timer"},
            {trigger + "/sampling_frequency", std::to_string(hz)},
            {device_ + "/stream_repeat", "0"},
            {device_ + "/buffer0/length", std::to_string(length)},
        };
        for (const auto& s : settings)
            if (const int error = write_attribute(s.path, s.value)) {
                message = s.path + ": " + std::strerror(error);
                return error;
            }
        for (uint16_t ch = 0; ch < K40X_MAX_CHANNELS; ++ch) {
            const std::string path = device_ + "/scan_elements/out_voltage" + std::to_string(ch) + "_en";
            if (access(path.c_str(), F_OK) != 0) break;
            const bool on = std::find(sorted.begin(), sorted.end(), ch) != sorted.end();
            if (const int error = write_attribute(path, on ? "1" : "0")) {
                message = path + ": " + std::strerror(error);
                return error;
            }
        }
        const std::string node = "/dev/" + device_.substr(device_.rfind('/') + 1);
        fd_ = open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            message = node + ": " + std::strerror(errno);
            return errno;
        }
        if (const int error = write_attribute(device_ + "/buffer0/enable", "1")) {
            message = error == tripped_errno() ? card_at(base_) + " is tripped: clear it first"
                                               : device_ + "/buffer0/enable: " + std::strerror(error);
            return error;
        }
        enabled_ = true;
        started_ns_ = now_ns();
        return 0;
    }

    // Queues what the buffer takes of bytes now; the bytes taken, or -errno.
    ssize_t feed(const uint8_t* bytes, size_t size) {
        const ssize_t taken = write(fd_, bytes, size);
        if (taken >= 0) return taken;
        return errno == EAGAIN || errno == EINTR ? 0 : -errno;
    }

    void disable() {
        if (enabled_) write_attribute(device_ + "/buffer0/enable", "0");
        enabled_ = false;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    bool counters(StreamCounters& out) const { return read_counters(device_, out); }
    int64_t elapsed_ns() const { return now_ns() - started_ns_; }
    uint16_t base() const { return base_; }

private:
    uint16_t base_;
    std::string device_;
    int fd_ = -1;
    bool enabled_ = false;
    int64_t started_ns_ = 0;
};

// Counters of the run: the underruns before the first scan was queued,
// and after the last, are the stream's start and end, not the run's.
StreamCounters of_run(StreamCounters c, const StreamCounters& before, uint64_t underruns_fed) {
    c.underruns = underruns_fed >= before.underruns ? underruns_fed - before.underruns : 0;
    c.late = c.late >= before.late ? c.late - before.late : 0;
    return c;
}

bool tripped(uint16_t base) {
    const auto status = fail_safe_status(base);
    return status && status->word == FailSafeWord::Tripped;
}

}  // namespace

std::string kernel_timing_refusal(uint16_t base) {
    const char* sim = secure_getenv("PORTIO_SIM");
    if (sim && *sim) return "the simulated card (PORTIO_SIM) has no kernel timing";
    if (!driver_serves(base))
        return "the kernel driver does not serve " + card_at(base) + " (no " + device_path(base) +
               "), and only the driver can time output";
    const std::string device = iio_named("iio:device", card_name(base));
    if (device.empty())
        return "the kernel driver has no IIO device " + card_name(base) + " for " + card_at(base);
    // The stream's files are root's and, by the udev rule, the group k40x's:
    // a process that may not set them up is timed by itself, not refused
    // half-way.
    const std::string trigger = iio_named("trigger", card_name(base) + "-timer");
    for (const std::string& path : {device + "/trigger/current_trigger", device + "/buffer0/enable",
                                    trigger + "/sampling_frequency",
                                    "/dev/" + device.substr(device.rfind('/') + 1)})
        if (access(path.c_str(), W_OK) != 0)
            return "this process may not write " + path + " (" + std::strerror(errno) + ")";
    return "";
}

StreamResult run_stream(uint16_t base, const std::vector<uint16_t>& channels, uint32_t hz,
                        uint64_t updates, const StreamSteps& steps, volatile std::sig_atomic_t* stop) {
    StreamResult result;
    const auto fail = [&](int error, std::string message) {
        result.error = error;
        result.message = std::move(message);
        return result;
    };
    if (const std::string refusal = kernel_timing_refusal(base); !refusal.empty()) return fail(ENODEV, refusal);
    if (hz < kStreamMinHz || hz > kStreamMaxHz || channels.empty())
        return fail(EINVAL, "a stream needs a channel and a rate of 1..20000 Hz");

    // Scans hold the channels in channel order; the caller's codes come in its own.
    std::vector<size_t> order(channels.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return channels[a] < channels[b]; });
    std::vector<uint16_t> sorted;
    for (const size_t column : order) sorted.push_back(channels[column]);

    // About half a second ahead: a stalled feeder goes that long unheard.
    const uint32_t length = std::max<uint32_t>(16, hz / 2);

    const size_t scan_bytes = 2 * channels.size();
    const int64_t period_ns = 1'000'000'000 / hz;
    std::vector<uint8_t> pending;  // little-endian scans the buffer has not taken yet
    size_t pending_from = 0;
    std::vector<uint16_t> codes(channels.size());
    uint64_t made = 0, queued_bytes = 0;
    std::optional<StreamCounters> before;  // as the first scans were queued
    uint64_t underruns_fed = 0;
    bool more = updates > 0;
    int64_t next_progress = 0;
    StreamCounters now;

    // The next scans, up to a quarter of the buffer, into pending.
    const auto refill = [&] {
        pending.clear();
        pending_from = 0;
        while (more && pending.size() < (length / 4 + 1) * scan_bytes) {
            if (!steps.scan(made, codes.data())) {
                more = false;
                break;
            }
            for (const size_t column : order) {
                pending.push_back(static_cast<uint8_t>(codes[column] & 0xff));
                pending.push_back(static_cast<uint8_t>(codes[column] >> 8));
            }
            more = ++made < updates;
        }
    };
    // The first scans are ready before the timer starts.
    refill();
    if (pending.empty()) return result;
    Stream stream(base, iio_named("iio:device", card_name(base)));
    if (const int error = stream.start(sorted, hz, length, result.message)) return fail(error, result.message);
    // Every quarter second or so; once all is queued, the underruns to come are the stream's end.
    const auto show_progress = [&](bool all_queued) {
        if (!steps.progress || stream.elapsed_ns() < next_progress || !stream.counters(now)) return;
        steps.progress({of_run(now, before.value_or(StreamCounters{}), all_queued ? underruns_fed : now.underruns),
                        stream.elapsed_ns()});
        next_progress = stream.elapsed_ns() + steps.progress_every_ns;
    };

    while (!(stop && *stop)) {
        if (pending_from == pending.size()) {
            refill();
            if (pending.empty()) break;
        }
        const ssize_t taken = stream.feed(pending.data() + pending_from, pending.size() - pending_from);
        if (taken < 0) return fail(static_cast<int>(-taken), std::string("feeding the stream: ") +
                                                                 std::strerror(static_cast<int>(-taken)));
        pending_from += static_cast<size_t>(taken);
        queued_bytes += static_cast<uint64_t>(taken);
        // The buffer holds a scan from here on: no underrun until it drains.
        if (taken > 0 && (!before || (!more && pending_from == pending.size()))) {
            if (!stream.counters(now)) return fail(EIO, "the driver's stream counters cannot be read");
            if (!before) before = now;
            underruns_fed = now.underruns;
        }
        show_progress(false);
        if (pending_from < pending.size()) nap_ns(std::min<int64_t>(period_ns * (length / 4 + 1), 50'000'000));
    }

    // Every scan queued, or a stop: wait for the driver to write them all.
    const uint64_t written = queued_bytes / scan_bytes;
    uint64_t last_seen = 0;
    int64_t quiet_since = now_ns();
    while (!(stop && *stop)) {
        show_progress(true);
        if (!stream.counters(now)) return fail(EIO, "the driver's stream counters cannot be read");
        if (now.scans >= written) break;
        if (now.scans != last_seen) {
            last_seen = now.scans;
            quiet_since = now_ns();
        } else if (tripped(base) || now_ns() - quiet_since > 1'000'000'000 + 100 * period_ns) {
            stream.disable();
            result.counters = of_run(now, before.value_or(StreamCounters{}), underruns_fed);
            return fail(ESHUTDOWN, card_at(base) + (tripped(base) ? " tripped" : " stopped taking scans") +
                                       " after " + std::to_string(now.scans) + " of " +
                                       std::to_string(written) + " scans");
        }
        nap_ns(std::clamp<int64_t>(static_cast<int64_t>(written - now.scans) * period_ns, period_ns / 2, 50'000'000));
    }
    stream.disable();
    result.stopped = stop && *stop;
    stream.counters(now);
    result.counters = of_run(now, before.value_or(StreamCounters{}), result.stopped ? now.underruns : underruns_fed);
    return result;
}

}  // namespace card
