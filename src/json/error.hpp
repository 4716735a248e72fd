#pragma once

// Errors of the JSON layer: one message plus the place in the text where the
// reader stopped.
//
// Position rule (used by the reader and by every record helper):
//   - lines are counted from 1, only LF starts a new line;
//   - the column is the number of bytes consumed on the current line when the
//     fault is detected. Hence:
//       * end of input: the column is the length of the last line
//         ("" -> line 1 column 0, "[1," -> line 1 column 3);
//       * a syntax fault points at the offending byte (its 1-based column);
//       * a wrong type or value of a scalar points at the scalar's last byte
//         (the closing quote of a string); of an array or object at its
//         opening bracket;
//       * "missing field" and a too short array form point at the closing
//         `}` / `]`;
//       * "duplicate field" (and other key faults) point at the key's closing
//         quote, "unknown variant" at the variant string's closing quote;
//       * "trailing characters" points at the first trailing byte (or, in an
//         array form with a value too many, at that value's first byte);
//       * "recursion limit exceeded" points at the 129th opening bracket.
// Values built in memory have position 0:0.

#include <cstdint>
#include <string>
#include <utility>

#include "util/result.hpp"

namespace glowmere::json {

struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Error {
    std::string message;
    Position position;

    // "<message> at line L column C" — the text every caller reports.
    std::string to_string() const;
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = util::Result<T, Error>;
using Status = util::Result<util::Unit, Error>;

inline Status ok() { return Status(util::Unit{}); }
inline util::ErrValue<Error> fail(std::string message, Position at) { return util::Err(Error{std::move(message), at}); }

}  // namespace glowmere::json

// Propagates the error of a json::Result / json::Status expression:
//   GLOWMERE_JSON_TRY(read_value(v, out.name));
#define GLOWMERE_JSON_TRY(expr)                                                         \
    do {                                                                                \
        auto&& glowmere_json_try_result_ = (expr);                                      \
        if (!glowmere_json_try_result_.ok())                                            \
            return ::glowmere::util::Err(std::move(glowmere_json_try_result_).error()); \
    } while (0)
