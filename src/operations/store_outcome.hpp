#pragma once

// A file store's outcome as an operation's: the store's own error text (a
// file, a format or a missing entry) travels as Refused's detail.

#include <string>
#include <utility>

#include "operations/operation_error.hpp"
#include "util/result.hpp"

namespace glowmere::operations {

template <class T>
OpResult<T> from_store(util::Result<T> outcome) {
    if (!outcome) return op_err(ErrorKind::Refused, std::move(outcome).error());
    return std::move(outcome).value();
}

inline OpStatus from_store(util::Status outcome) {
    if (!outcome) return op_err(ErrorKind::Refused, std::move(outcome).error());
    return op_ok();
}

}  // namespace glowmere::operations
