// The whole program against a bare sender, side by side in one run.
//
// For 59, 589 and 1,177 Art-Net universes (170 RGB LEDs each) the program is
// started as `glowmere --stdio`, given one controller on 127.0.0.1, and runs
// `regenbogen` over one strip fixture per universe, or `plasma2d` and
// `ringwellen2d` over one matrix fixture 170 LEDs wide and one row per
// universe; `regenbogen` also runs over 2,959 sACN universes (503,030 LEDs,
// the line rate of one 1 Gbit port), sent unicast to 127.0.0.1. A receiver
// thread timestamps every packet. Over a window (GLOWMERE_E2E_SECONDS, 3 s
// by default) it reports the frames received per universe and second, the
// interval between a universe's packets (p50, p99, max), the render thread's
// CPU from /proc (schedstat, pacing spin included), the whole process's CPU
// (render thread, worker pool and the rest), the CPU per universe-frame, the
// frame work without the wait as the program's own "render-stats" gives it,
// and the "[JITTER]" lines the program logged in the window. The reference
// is a minimal sender built here: one socket, the packets built ahead,
// clock_nanosleep pacing; `ratio` is our render thread's CPU per
// universe-frame over its, `proc_ratio` the whole process's without the
// pacing spin over its. The spin is estimated as the render thread's CPU
// less its frame work time, which counts the render thread's waits for the
// pool as work and so errs against us. With GLOWMERE_E2E_BEFORE naming
// another build of the program, that one runs too and its figures come with
// "before_".

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/artnet_packet.hpp"
#include "protocol/sacn_packet.hpp"
#include "support/bridge_process.hpp"
#include "support/loopback_sink.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using glowmere::test::BridgeProcess;

// Measures the program and a minimal sender through the same kind of loopback receiver and turns
// both into comparable costs. BM_EndToEnd takes the reference for its wire and universe count,
// from a cache once it has been measured, then runs the program, and report writes the results out
// as counters. In both runs the receiver is built first, because the sender needs its port, and is
// armed after a warm-up. Its thread shares counts and intervals with the measuring thread under
// one mutex until disarm turns them into figures.
constexpr std::size_t kLedsPerUniverse = 170;
// Paces the reference sender and sizes the interval buffer. The program is not told this rate
// here.
constexpr double kFps = 60.0;

enum class Wire { ArtNet, Sacn };
enum class Shape { Strips, Matrix };

// Index 0.. of the universe a packet carries, or none.
std::optional<std::size_t> universe_index(Wire wire, const std::uint8_t* p, std::size_t length) {
    if (wire == Wire::ArtNet) {
        // An ArtDmx header is 18 bytes, with the universe at 14 and 15, low byte first: 0x01, 0x02
        // gives 513.
        if (length < 18) return std::nullopt;
        return static_cast<std::size_t>(p[14] | (p[15] << 8));
    }
    // 126 bytes reach through the DMX start code. The universe is high byte first here: 0x0B, 0x8F
    // gives 2959, so index 2958.
    if (length < 126) return std::nullopt;
    const std::size_t universe = static_cast<std::size_t>((p[113] << 8) | p[114]);
    if (universe == 0) return std::nullopt;
    return universe - 1;  // sACN universes count from 1
}

double window_seconds() {
    const char* text = std::getenv("GLOWMERE_E2E_SECONDS");
    // atof gives 0 for text that is not a number, so an unset, unreadable, zero or negative
    // setting falls back to 3 seconds.
    const double s = text ? std::atof(text) : 0.0;
    return s > 0.0 ? s : 3.0;
}

// Counts and timestamps every ArtDmx packet per universe while armed.
class Receiver {
public:
    Receiver(std::size_t universes, Wire wire)
        : universes_(universes), wire_(wire), last_(universes), counts_(universes) {
        fd_ = glowmere::testing::bind_loopback_udp(port_, SOCK_CLOEXEC);
        const int size = 64 << 20;
        // SO_RCVBUFFORCE may exceed the system's buffer limit but needs privilege; without it the
        // plain option is tried, which the kernel caps. A large buffer matters because a whole
        // frame of packets arrives as one burst.
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        // The 100 ms timeout lets the receive loop look at stop_ when no packets come; without it
        // the join in the destructor could wait forever.
        timeval tv{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        // Room for the window plus two seconds, so the vector need not grow while packets arrive:
        // 59 universes over 3 s reserve 59 * 60 * 5 = 17,700 entries.
        intervals_.reserve(static_cast<std::size_t>(universes * kFps * (window_seconds() + 2)));
        // Started last, when the socket and the buffers that run() uses are ready.
        thread_ = std::thread([this] { run(); });
    }
    ~Receiver() {
        // The thread must have ended before the socket is closed, since it may still be inside a
        // receive call on it.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }

    // Starts a window from zero. Clearing last_ as well keeps the gap since the last warm-up
    // packet out of the intervals.
    void arm() {
        std::lock_guard lock(mutex_);
        std::fill(counts_.begin(), counts_.end(), 0);
        std::fill(last_.begin(), last_.end(), Clock::time_point{});
        intervals_.clear();
        armed_ = true;
    }
    struct Figures {
        double fps_min = 0, fps_mean = 0, p50_ms = 0, p99_ms = 0, max_ms = 0;
    };
    // Ends the window and computes its figures. The caller supplies the window's length, as the
    // receiver does not time it. Percentiles are taken over the intervals of all universes
    // together, and the interval figures stay 0 when no universe received two packets.
    Figures disarm(double seconds) {
        std::lock_guard lock(mutex_);
        armed_ = false;
        Figures f;
        // With no universes there is no minimum to dereference below.
        if (universes_ == 0) return f;
        const auto [lo, hi] = std::minmax_element(counts_.begin(), counts_.end());
        (void)hi;
        double sum = 0;
        for (auto c : counts_) sum += static_cast<double>(c);
        // One universe that received nothing brings this to 0, even when the mean looks healthy.
        f.fps_min = static_cast<double>(*lo) / seconds;
        f.fps_mean = sum / static_cast<double>(universes_) / seconds;
        if (!intervals_.empty()) {
            std::sort(intervals_.begin(), intervals_.end());
            // The rank is rounded down: with 10 intervals, 0.99 * 9 = 8.91 picks index 8, the
            // second largest.
            auto at = [&](double q) { return intervals_[static_cast<std::size_t>(q * double(intervals_.size() - 1))]; };
            f.p50_ms = at(0.50);
            f.p99_ms = at(0.99);
            f.max_ms = intervals_.back();
        }
        return f;
    }

private:
    void run() {
        constexpr int kBatch = 64;
        // 700 bytes hold a full ArtDmx packet (530) or sACN packet (638). Static storage keeps the
        // 44,800 bytes off the thread's stack.
        static thread_local std::uint8_t buffers[kBatch][700];
        mmsghdr messages[kBatch]{};
        iovec vectors[kBatch]{};
        for (int k = 0; k < kBatch; ++k) {
            vectors[k] = {buffers[k], sizeof(buffers[k])};
            messages[k].msg_hdr.msg_iov = &vectors[k];
            messages[k].msg_hdr.msg_iovlen = 1;
        }
        while (!stop_) {
            // Waits for the first datagram, then takes whatever else is already queued, up to 64.
            // A timeout returns -1 and leads back to the stop_ check.
            const int n = ::recvmmsg(fd_, messages, kBatch, MSG_WAITFORONE, nullptr);
            if (n <= 0) continue;
            // One timestamp serves the whole batch, so two packets of one universe read together
            // give an interval of 0. It is taken before the lock, so waiting for arm or disarm
            // does not shift it.
            const auto now = Clock::now();
            std::lock_guard lock(mutex_);
            // Packets outside a window are still read and dropped, which keeps old ones from
            // piling up in the socket.
            if (!armed_) continue;
            for (int k = 0; k < n; ++k) {
                const auto index = universe_index(wire_, buffers[k], messages[k].msg_len);
                // Keeps stray or foreign packets from indexing past the vectors.
                if (!index || *index >= universes_) continue;
                const std::size_t u = *index;
                ++counts_[u];
                // The first packet after arm only sets the start point, so n packets of a universe
                // give n - 1 intervals.
                if (last_[u] != Clock::time_point{})
                    intervals_.push_back(std::chrono::duration<double, std::milli>(now - last_[u]).count());
                last_[u] = now;
            }
        }
    }

    std::size_t universes_;
    Wire wire_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    // Guards armed_, last_, counts_ and intervals_, which the receiver thread and the measuring
    // thread both touch.
    std::mutex mutex_;
    bool armed_ = false;
    // The clock's epoch value means no packet since arm.
    std::vector<Clock::time_point> last_;
    std::vector<std::uint64_t> counts_;
    std::vector<double> intervals_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// CPU time of one thread in ns, from the scheduler's own account.
std::uint64_t thread_cpu_ns(pid_t pid, pid_t tid) {
    // The first number in schedstat is the time spent on a CPU, in nanoseconds. If the file cannot
    // be read the result is 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    std::uint64_t ns = 0;
    in >> ns;
    return ns;
}

// CPU time of a whole process in ns (every thread, ended ones too).
std::uint64_t process_cpu_ns(pid_t pid) {
    const std::string stat = [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        return line;
    }();
    // The thread name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last closing one. What follows it starts at field 3.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {  // fields 14 and 15: utime, stime
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    // Converts clock ticks to nanoseconds; at 100 ticks per second one tick is 10,000,000 ns, far
    // coarser than schedstat.
    return static_cast<std::uint64_t>((utime + stime) * (1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK))));
}

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A thread of the program by name.
pid_t thread_named(pid_t pid, const std::string& comm) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(base.c_str());
    pid_t found = -1;
    // A directory that cannot be opened skips the loop and leaves -1.
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
        const pid_t tid = std::atoi(e->d_name);
        // atoi turns "." and ".." into 0, which drops them. A thread that ended meanwhile reads as
        // an empty name and does not match; if several match, the last one listed wins.
        if (tid > 0 && read_line(base + "/" + e->d_name + "/comm") == comm) found = tid;
    }
    if (dir) ::closedir(dir);
    return found;
}

// The figures of one run, ours or the reference. A universe-frame is one universe sent once: 59
// universes over 180 frames make 10,620, the divisor of the per-universe-frame costs.
struct Run {
    Receiver::Figures received;
    double cpu_percent = 0;  // of one core, pacing spin included
    double us_per_universe_frame = 0;
    double work_us_per_universe_frame = 0;     // without the wait (ours: render-stats)
    double process_cpu_percent = 0;            // every thread
    double process_us_per_universe_frame = 0;  // every thread, pacing spin excluded
    double jitter_lines = 0;
};

// What one benchmark row runs. Of these, only the wire affects which reference it is compared
// with.
struct Setup {
    Wire wire = Wire::ArtNet;
    Shape shape = Shape::Strips;
    std::string effect;
};

Run run_reference(std::size_t universes, Wire wire, double seconds) {
    Receiver receiver(universes, wire);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    const std::size_t packet_size =
        wire == Wire::ArtNet ? glowmere::protocol::kArtDmxPacketSize : glowmere::protocol::kSacnPacketSize;
    // The packets are complete before the loop starts, so a frame changes just this one byte in
    // each before sending.
    const std::size_t sequence_at =
        wire == Wire::ArtNet ? glowmere::protocol::kArtDmxSequenceOffset : glowmere::protocol::kSacnSequenceOffset;
    std::vector<std::vector<std::uint8_t>> packets(universes, std::vector<std::uint8_t>(packet_size));
    std::array<std::uint8_t, 512> data{};
    const auto cid = glowmere::protocol::derive_sacn_cid();
    for (std::size_t u = 0; u < universes; ++u) {
        // 510 channels are 170 RGB LEDs; the last two stay 0. The sum is cut to a byte, so
        // universe 200, channel 100 gives 300 - 256 = 44.
        for (std::size_t c = 0; c < 510; ++c) data[c] = static_cast<std::uint8_t>(u + c);
        if (wire == Wire::ArtNet)
            (void)glowmere::protocol::write_artdmx_packet(
                static_cast<std::uint16_t>(u), 1, data,
                std::span<std::uint8_t, glowmere::protocol::kArtDmxPacketSize>(packets[u].data(), packet_size));
        else
            glowmere::protocol::write_sacn_packet(
                cid, glowmere::protocol::kSacnSourceName, 100, 0, static_cast<std::uint16_t>(u + 1), data,
                std::span<std::uint8_t, glowmere::protocol::kSacnPacketSize>(packets[u].data(), packet_size));
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> cpu_ns{0}, work_ns{0}, frames{0};
    std::atomic<bool> measuring{false};
    std::thread sender([&] {
        timespec deadline;
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        const long interval = static_cast<long>(1e9 / kFps);
        std::uint8_t sequence = 1;
        timespec cpu0{}, cpu1{};
        // The sender's own view of measuring. Comparing the two finds the start and the end of the
        // window, where the CPU clock is read.
        bool counting = false;
        while (!stop) {
            // This clock reports the calling thread's CPU time, so the sender has to read it
            // itself.
            if (measuring && !counting) {
                ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
                counting = true;
            }
            const auto t0 = Clock::now();
            for (auto& packet : packets) {
                packet[sequence_at] = sequence;
                (void)::send(fd, packet.data(), packet.size(), 0);
            }
            sequence = static_cast<std::uint8_t>(sequence + 1);
            // Frames count from the first one begun after measuring was seen, so work_ns and
            // frames cover the same frames.
            if (counting) {
                work_ns += static_cast<std::uint64_t>(std::chrono::nanoseconds(Clock::now() - t0).count());
                ++frames;
            }
            // The next deadline builds on the previous one, not on the current time, so a late
            // wake-up does not slow the average rate.
            deadline.tv_nsec += interval;
            // clock_nanosleep rejects a nanosecond part of a full second or more: 990,000,000 +
            // 16,666,666 becomes one second more and 6,666,666.
            while (deadline.tv_nsec >= 1000000000) {
                deadline.tv_nsec -= 1000000000;
                ++deadline.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
            if (counting && !measuring) {
                ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
                // The nanosecond difference may be negative; the seconds make up for it: 1.9 s to
                // 2.1 s is 1,000,000,000 - 800,000,000.
                cpu_ns = static_cast<std::uint64_t>((cpu1.tv_sec - cpu0.tv_sec) * 1000000000L +
                                                    (cpu1.tv_nsec - cpu0.tv_nsec));
                counting = false;
            }
        }
    });
    std::this_thread::sleep_for(500ms);
    receiver.arm();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    Run r;
    r.received = receiver.disarm(seconds);
    // About three frames, enough for the sender to pass the check after its sleep and store cpu_ns
    // before stop ends its loop.
    std::this_thread::sleep_for(50ms);
    stop = true;
    sender.join();
    ::close(fd);
    const double uf = static_cast<double>(universes) * static_cast<double>(frames.load());
    r.cpu_percent = 100.0 * static_cast<double>(cpu_ns.load()) / (seconds * 1e9);
    r.us_per_universe_frame = uf > 0 ? static_cast<double>(cpu_ns.load()) / 1e3 / uf : 0;
    r.work_us_per_universe_frame = uf > 0 ? static_cast<double>(work_ns.load()) / 1e3 / uf : 0;
    r.process_cpu_percent = r.cpu_percent;  // one thread; it never spins
    r.process_us_per_universe_frame = r.us_per_universe_frame;
    return r;
}

std::size_t count_jitter_lines(const std::string& log) {
    std::size_t count = 0;
    // Counts from the start of the text given, so a window's figure is the difference between two
    // calls.
    for (std::size_t at = log.find("[JITTER] Frame"); at != std::string::npos; at = log.find("[JITTER] Frame", at + 1))
        ++count;
    return count;
}

// Runs one build through setup, warm-up, window and evaluation. binary is empty for the build
// under test and a path for the one to compare with. The device comes first because fixtures refer
// to its id.
Run run_program(std::size_t universes, const Setup& setup, double seconds, const std::string& binary = {}) {
    Receiver receiver(universes, setup.wire);
    BridgeProcess::Options options;
    options.binary = binary;
    BridgeProcess program(options);
    nlohmann::json device_args = {{"name", "Bench"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}};
    if (setup.wire == Wire::Sacn) device_args["protocol"] = "Sacn";
    const auto device = program.call(setup.wire == Wire::Sacn ? "add_udp_protocol_device" : "add_device", device_args);
    const std::string device_id = device["ok"].value("id", std::string());
    // Matches universe_index, which maps the first universe of either wire to index 0.
    const std::size_t first_universe = setup.wire == Wire::Sacn ? 1 : 0;
    if (setup.shape == Shape::Strips) {
        for (std::size_t u = 0; u < universes; ++u) {
            program.call("add_fixture", {{"deviceId", device_id},
                                         {"universe", first_universe + u},
                                         {"name", "Strip"},
                                         {"ledType", "RGB"},
                                         {"startAddress", 1},
                                         {"ledCount", kLedsPerUniverse},
                                         {"pixelOffset", 0}});
        }
    } else {
        // One matrix, a row per universe: the fixture's own split puts 170
        // LEDs (510 channels) in each.
        const auto fixture = program.call("add_fixture", {{"deviceId", device_id},
                                                          {"universe", first_universe},
                                                          {"name", "Matrix"},
                                                          {"ledType", "RGB"},
                                                          {"startAddress", 1},
                                                          {"ledCount", kLedsPerUniverse * universes},
                                                          {"pixelOffset", 0}});
        // Repeats the values of add_fixture under the new fixture's id and adds the matrix width
        // and the serpentine flag.
        program.call("update_fixture", {{"deviceId", device_id},
                                        {"fixtureId", fixture["ok"].value("id", std::string())},
                                        {"universe", first_universe},
                                        {"name", "Matrix"},
                                        {"ledType", "RGB"},
                                        {"startAddress", 1},
                                        {"ledCount", kLedsPerUniverse * universes},
                                        {"pixelOffset", 0},
                                        {"matrixBreite", kLedsPerUniverse},
                                        {"matrixSerpentin", true}});
    }
    program.call("apply_device_config");
    program.call("start_effect", {{"effectId", setup.effect}});
    // Gives the render thread time to start and settle; it is looked up by name right after this.
    std::this_thread::sleep_for(1s);

    const pid_t pid = program.pid();
    const pid_t render = pid > 0 ? thread_named(pid, "render-loop") : -1;
    // Discards the events of the start-up, so the render-stats averaged below come from the
    // window.
    program.take_events();
    const std::size_t jitter_before = count_jitter_lines(program.read_app_log());
    receiver.arm();
    // CPU is read directly around the sleep, leaving the log reading and program calls outside the
    // measured span. A missing thread or process yields 0 at both ends.
    const std::uint64_t cpu0 = render > 0 ? thread_cpu_ns(pid, render) : 0;
    const std::uint64_t proc0 = pid > 0 ? process_cpu_ns(pid) : 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::uint64_t cpu1 = render > 0 ? thread_cpu_ns(pid, render) : 0;
    const std::uint64_t proc1 = pid > 0 ? process_cpu_ns(pid) : 0;
    Run r;
    r.received = receiver.disarm(seconds);
    program.call("get_active_effects");  // collects the events of the window
    double render_ms = 0;
    int reports = 0;
    for (const auto& e : program.take_events()) {
        if (e.value("event", "") != "render-stats") continue;
        render_ms += e["payload"].value("render_ms", 0.0);
        ++reports;
    }
    r.jitter_lines = static_cast<double>(count_jitter_lines(program.read_app_log()) - jitter_before);
    // Frames are derived from what arrived, not from what the program says it sent, so lost
    // packets lower this count and raise the cost per universe-frame.
    const double frames = r.received.fps_mean * seconds;
    const double uf = static_cast<double>(universes) * frames;
    const double render_ns = static_cast<double>(cpu1 - cpu0);
    // The mean work time per frame scaled to the window: 2 ms over 180 frames is 360,000,000 ns.
    // Without a report it is 0, and the render thread's whole CPU then counts as spin.
    const double work_ns = reports > 0 ? render_ms / reports * 1e6 * frames : 0;
    // Work is elapsed time and may exceed the CPU used, so the difference is held at 0.
    const double spin_ns = std::max(0.0, render_ns - work_ns);
    r.cpu_percent = 100.0 * render_ns / (seconds * 1e9);
    r.us_per_universe_frame = uf > 0 ? render_ns / 1e3 / uf : 0;
    r.work_us_per_universe_frame = reports > 0 ? render_ms / reports * 1e3 / static_cast<double>(universes) : 0;
    // Several busy threads can take this above 100.
    r.process_cpu_percent = 100.0 * static_cast<double>(proc1 - proc0) / (seconds * 1e9);
    r.process_us_per_universe_frame =
        uf > 0 ? std::max(0.0, static_cast<double>(proc1 - proc0) - spin_ns) / 1e3 / uf : 0;
    program.close_and_wait();
    return r;
}

const Run& reference_for(std::size_t universes, Wire wire) {
    // One measurement per size and wire serves several benchmarks: the three effects at 1,177
    // Art-Net universes share one. Map entries do not move when others are added, so the returned
    // reference stays valid.
    static std::map<std::pair<std::size_t, Wire>, Run> runs;
    const auto key = std::make_pair(universes, wire);
    auto it = runs.find(key);
    if (it == runs.end()) it = runs.emplace(key, run_reference(universes, wire, window_seconds())).first;
    return it->second;
}

// The prefix keeps the runs apart in one row, as in p99_ms, ref_p99_ms and before_p99_ms.
void report(benchmark::State& state, const std::string& prefix, const Run& r) {
    state.counters[prefix + "fps_min"] = r.received.fps_min;
    state.counters[prefix + "fps"] = r.received.fps_mean;
    state.counters[prefix + "p50_ms"] = r.received.p50_ms;
    state.counters[prefix + "p99_ms"] = r.received.p99_ms;
    state.counters[prefix + "max_ms"] = r.received.max_ms;
    state.counters[prefix + "cpu%"] = r.cpu_percent;
    state.counters[prefix + "us/uf"] = r.us_per_universe_frame;
    state.counters[prefix + "work_us/uf"] = r.work_us_per_universe_frame;
    state.counters[prefix + "proc_cpu%"] = r.process_cpu_percent;
    state.counters[prefix + "proc_us/uf"] = r.process_us_per_universe_frame;
    state.counters[prefix + "jitter"] = r.jitter_lines;
}

// The counters are the result; the time the library prints also covers setup, warm-up and, on
// first use, the reference. Runs follow one another, so they do not compete for the CPU.
void BM_EndToEnd(benchmark::State& state, Setup setup) {
    const auto universes = static_cast<std::size_t>(state.range(0));
    const double seconds = window_seconds();
    for (auto _ : state) {
        const Run& reference = reference_for(universes, setup.wire);
        const Run ours = run_program(universes, setup, seconds);
        report(state, "", ours);
        report(state, "ref_", reference);
        state.counters["ratio"] =
            reference.us_per_universe_frame > 0 ? ours.us_per_universe_frame / reference.us_per_universe_frame : 0;
        // The divisor is the reference's thread cost, which stands for its whole process because
        // its sender is one thread that sleeps between frames.
        state.counters["proc_ratio"] = reference.us_per_universe_frame > 0
                                           ? ours.process_us_per_universe_frame / reference.us_per_universe_frame
                                           : 0;
        // Compares elapsed time per frame, not CPU: the program's reported render time against the
        // reference's send loop.
        state.counters["work_ratio"] = reference.work_us_per_universe_frame > 0
                                           ? ours.work_us_per_universe_frame / reference.work_us_per_universe_frame
                                           : 0;
        if (const char* before = std::getenv("GLOWMERE_E2E_BEFORE")) {
            const Run earlier = run_program(universes, setup, seconds, before);
            report(state, "before_", earlier);
        }
    }
}

// The sizes are 10,030, 100,130 and 200,090 LEDs. A single iteration stops the library from
// repeating a run that already lasts seconds.
BENCHMARK_CAPTURE(BM_EndToEnd, regenbogen, Setup{Wire::ArtNet, Shape::Strips, "regenbogen"})
    ->Arg(59)
    ->Arg(589)
    ->Arg(1177)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_EndToEnd, plasma2d_matrix, Setup{Wire::ArtNet, Shape::Matrix, "plasma2d"})
    ->Arg(59)
    ->Arg(589)
    ->Arg(1177)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_EndToEnd, ringwellen2d_matrix, Setup{Wire::ArtNet, Shape::Matrix, "ringwellen2d"})
    ->Arg(1177)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// The one row over sACN, so it is measured against an sACN reference of its own.
BENCHMARK_CAPTURE(BM_EndToEnd, regenbogen_sacn, Setup{Wire::Sacn, Shape::Strips, "regenbogen"})
    ->Arg(2959)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
