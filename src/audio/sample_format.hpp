#pragma once

// Sample formats an input device may offer, by the names used in log and
// error texts, and the conversion of one captured sample to a float. Only
// five of them can be captured.

#include <cstdint>
#include <string_view>

namespace glowmere::audio {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

std::string_view sample_format_name(SampleFormat format);

// I16, I32, U16, F32 and F64.
bool is_capturable(SampleFormat format);

// 32767, not 32768: -32768 lands slightly below -1, as the front end expects.
constexpr float sample_to_float(std::int16_t x) { return static_cast<float>(x) / 32767.0f; }
constexpr float sample_to_float(std::int32_t x) { return static_cast<float>(x) * 0x1p-31f; }
constexpr float sample_to_float(std::uint16_t x) { return (static_cast<float>(x) - 32768.0f) * 0x1p-15f; }
constexpr float sample_to_float(float x) { return x; }
constexpr float sample_to_float(double x) { return static_cast<float>(x); }

}  // namespace glowmere::audio
