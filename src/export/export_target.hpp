#pragma once

// The file step every export shares: refuse a file that cannot fit, write it
// to a temporary file next to the target, and rename it over the target only
// when every byte is on disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "export/byte_sink.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

// Errors, in the order they can occur: the size check's text; "Datei konnte
// nicht erstellt werden: <system error>" (also for a failed rename); the
// text `write` returns; `flush_prefix` + the system error when the final
// flush fails. Returns the size of the finished file.
util::Result<std::uint64_t> write_export_file(const std::filesystem::path& target, std::uint64_t expected_size,
                                              const std::function<util::Status(ByteSink&)>& write,
                                              std::string_view flush_prefix);

}  // namespace glowmere::exports
