// Parses a ~5 MB project-like document with our reader and with a second
// JSON library in the same run; the ratio counter is ours / theirs per byte.

#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace json = glowmere::json;

namespace {

// Devices with fixtures, sequences with segments and keyframes: floats,
// integers, strings with escapes and non-ASCII text, nested objects.
std::string make_document(std::size_t target_bytes) {
    std::string out;
    // The writer appends to out as it goes, which lets the sequence loop below watch the size
    // while the document is still open.
    json::Writer w(out, json::Layout::Indented);
    // A fixed seed gives the same document in each run, so timings can be compared.
    std::uint64_t seed = 42;
    auto next = [&seed] {
        // A linear congruential step that relies on unsigned 64-bit wrap-around. The low bits of
        // such a generator repeat after short periods, so the shift keeps only the upper 31.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    w.begin_object();
    w.member("format_version", 1).member("name", "Bühne \"Haupt\" 2024");
    w.key("devices").begin_array();
    for (int d = 0; d < 200; ++d) {
        w.begin_object();
        w.member("id", "device-" + std::to_string(d)).member("name", "Controller\tNr. " + std::to_string(d));
        w.key("connection").begin_object().member("ip", "192.0.2." + std::to_string(d % 250)).member("port", 6454);
        w.end_object();
        w.member("protocol", d % 2 ? "ArtNet" : "Sacn").member("start_universe", d);
        w.key("fixtures").begin_array();
        for (int f = 0; f < 8; ++f) {
            w.begin_object();
            w.member("id", "fx-" + std::to_string(d) + "-" + std::to_string(f)).member("led_count", 150 + f);
            w.member("led_type", "RGBW").member("dmx_start", 1 + f * 3).member("reverse", f % 2 == 0);
            w.member("color_order", std::vector<int>{1, 0, 2, 3});
            // Dividing by 7 mostly gives fractions with many digits, while y is exact in binary,
            // from negative zero at f = 0 to -0.875 at f = 7.
            w.member("x", static_cast<double>(next() % 10000) / 7.0).member("y", -0.125 * f);
            w.end_object();
        }
        w.end_array();
        w.key("status").begin_object().member("Error", "Zeitüberschreitung").end_object();
        w.end_object();
    }
    w.end_array();
    w.key("sequences").begin_array();
    // The size is checked only between sequences, so the text ends up past the target by at most
    // one sequence and the closing brackets. Each sequence holds 20 segments with 6 keyframes
    // each.
    for (int s = 0; out.size() < target_bytes; ++s) {
        w.begin_object();
        w.member("id", "seq-" + std::to_string(s)).member("label", "Show " + std::to_string(s));
        w.member("duration_ms", 600000).member("bpm", 120.0).member("loop_active", s % 2 == 1);
        w.key("segments").begin_array();
        for (int g = 0; g < 20; ++g) {
            w.begin_object();
            w.member("id", "seg-" + std::to_string(g)).member("track", g % 4);
            w.member("start_ms", g * 1000).member("end_ms", g * 1000 + 5000).member("opacity", 0.75);
            w.member("blend_mode", "Additive");
            w.key("parameters").begin_object();
            w.key("speed").begin_object().member("Float", static_cast<double>(next() % 1000) / 3.0).end_object();
            w.key("color").begin_object().key("Color").begin_object();
            w.member("r", 0.1f).member("g", 0.5f).member("b", 1.0f).member("a", 1.0f).member("w", 0.0f);
            // Closes the inner "Color" and then the outer "color"; the next line closes
            // "parameters".
            w.member("ct", 0.5f).end_object().end_object();
            w.end_object();
            w.key("automations").begin_array();
            w.begin_object().member("parameter_id", "speed").key("keyframes").begin_array();
            for (int k = 0; k < 6; ++k) {
                w.begin_object().member("time_ms", k * 250).member("easing", "EaseInOut");
                w.key("value").begin_object().member("Float", static_cast<double>(next() % 100000) * 1e-3);
                // Closes the value and then its keyframe, so that the next pass starts a new array
                // element.
                w.end_object().end_object();
            }
            w.end_array().end_object();
            w.end_array();
            w.end_object();
        }
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return out;
}

// Builds the text on the first call and hands out the same string afterwards, 5,242,880 bytes or
// slightly more. The benchmarks call it before their loops, so building it is not timed.
const std::string& document() {
    static const std::string doc = make_document(5u << 20);
    return doc;
}

void BM_ParseOurs(benchmark::State& state) {
    const std::string& doc = document();
    // The parsed value dies at the end of each pass, so the time includes freeing it as well as
    // parsing.
    for (auto _ : state) {
        auto v = json::parse(doc);
        if (!v) state.SkipWithError(v.error().to_string().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
    state.counters["MB"] = static_cast<double>(doc.size()) / 1e6;
}

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // This parser throws on malformed text, so there is no result to check.
        auto v = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Both parsers in one loop, alternating, so machine noise hits both alike;
// the counter "ours_per_theirs" is our time divided by theirs (< 1: faster).
void BM_ParseRatio(benchmark::State& state) {
    const std::string& doc = document();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto a = json::parse(doc);
        // Ends the first interval and starts the second, so nothing falls between them. Both
        // values live until the end of the pass, which leaves freeing them out of the ratio,
        // unlike in the two benchmarks above.
        auto t1 = std::chrono::steady_clock::now();
        auto b = nlohmann::json::parse(doc);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of summed times, not a mean of ratios: 400 ms against 800 ms in total gives 0.5.
    state.counters["ours_per_theirs"] = theirs > 0 ? ours / theirs : 0;
}

void BM_WriteCompact(benchmark::State& state) {
    // Parsed once outside the loop, so only the writing is timed.
    auto v = json::parse(document());
    for (auto _ : state) {
        std::string text = json::to_text(*v, json::Layout::Compact);
        benchmark::DoNotOptimize(text);
    }
    // Counts the bytes of the indented source document, not those of the compact text written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

}  // namespace

BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);
// The fixed count makes the ratio rest on 20 pairs of parses instead of a number the library
// picks.
BENCHMARK(BM_ParseRatio)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);
