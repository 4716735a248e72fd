// Reading and writing an effect definition document, side by side with a
// general-purpose JSON library doing the plain parse / dump of the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "effects/effect_definition_json.hpp"

namespace fx = glowmere::effects;

namespace {

// Four timing loops share one fixed definition. Its indented text, produced once by the project's
// own writer, is the input of both parsers, and the tree the library parses from that text is the
// input of its dump, so a change to the writer or the sample moves three of the four results. The
// parse loops also report bytes per second; the write loops report time alone.
fx::EffectDefinition sample_definition() {
    fx::EffectDefinition d;
    d.hfx_version = "1.0.0";
    d.id = "sternenhimmel";
    d.metadata.name = "Sternenhimmel";
    d.metadata.author.name = "Glowmere";
    d.metadata.description = "Funkelnde Sterne mit Farbverlauf";
    d.metadata.version = "1.0.0";
    d.metadata.tags = {"sterne", "nacht", "funkeln"};
    d.metadata.created_at = "2024-05-06T07:08:09.123+00:00";
    d.metadata.updated_at = "2024-05-06T07:08:09.123+00:00";
    // Eight rounds add three parameters, 24 in total, mixing number, colour and choice configs;
    // the digit in n keeps the ids distinct, as in tempo0 to tempo7.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        d.parameter.push_back({"tempo" + n, "Tempo " + n, "Geschwindigkeit", "Animation",
                               fx::FloatConfig{0.1 * i, 0.0, 10.0, 0.05, "Hz"}, true});
        d.parameter.push_back(
            {"farbe" + n, "Farbe " + n, std::nullopt, "Color", fx::ColorConfig{{1.0, 0.5, 0.25, 1.0}}, true});
        d.parameter.push_back({"modus" + n, "Modus " + n, std::nullopt, std::nullopt,
                               fx::EnumConfig{"a", {{"a", "A"}, {"b", "B"}, {"c", "C"}}}, false});
    }
    d.computation = fx::LuaComputation{std::string(2000, 'x')};
    d.capabilities.category = fx::EffectCategory::Animated;
    d.capabilities.animated = true;
    d.capabilities.dimensions = {fx::EffectDimension::Strip1D, fx::EffectDimension::Matrix2D};
    return d;
}

const std::string& sample_text() {
    // Built on the first call and kept until exit, so the returned reference stays valid. The
    // benchmarks call it before their loops, which keeps this work out of the timing.
    static const std::string text = fx::effect_definition_to_pretty_json(sample_definition());
    return text;
}

void BM_ParseEffectDefinition(benchmark::State& state) {
    const std::string& text = sample_text();
    for (auto _ : state) {
        auto parsed = fx::parse_effect_definition(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseEffectDefinition);

void BM_NlohmannParseSameText(benchmark::State& state) {
    const std::string& text = sample_text();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseSameText);

void BM_WriteEffectDefinitionIndented(benchmark::State& state) {
    const fx::EffectDefinition d = sample_definition();
    for (auto _ : state) {
        // A fresh string per iteration makes the growth of the buffer part of the cost, as with
        // dump, which returns a new string.
        std::string out;
        fx::serialize_effect_definition_pretty(d, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WriteEffectDefinitionIndented);

void BM_NlohmannDumpIndented(benchmark::State& state) {
    const nlohmann::json tree = nlohmann::json::parse(sample_text());
    for (auto _ : state) {
        std::string out = tree.dump(2);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_NlohmannDumpIndented);

}  // namespace
