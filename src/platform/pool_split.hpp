#pragma once

// Work over [0, items) cut into even parts for a worker pool, or done whole
// on the calling thread when it is too small to be worth waking the workers.

#include <algorithm>
#include <cstddef>

#include "platform/worker_pool.hpp"

namespace glowmere::platform {

// How many parts `items` are cut into: 1 below `from` items or below two
// parts of `min_per_part`; else one per worker and the caller, each at least
// `min_per_part` items. `pool` null: the shared pool (started only when used).
inline std::size_t pool_parts(WorkerPool* pool, std::size_t items, std::size_t from, std::size_t min_per_part) {
    if (items < from || items < 2 * min_per_part) return 1;
    WorkerPool& workers = pool ? *pool : WorkerPool::shared();
    return std::min(workers.worker_count() + 1, items / min_per_part);
}

// Calls range(begin, end) over [0, items): once on the calling thread, or in
// pool_parts even parts over the pool. `range` must not throw.
template <class Range>
void split_over_pool(WorkerPool* pool, std::size_t items, std::size_t from, std::size_t min_per_part,
                     const Range& range) {
    const std::size_t parts = pool_parts(pool, items, from, min_per_part);
    if (parts <= 1) return range(std::size_t{0}, items);
    struct Context {
        const Range* range;
        std::size_t items, parts;
    } context{&range, items, parts};
    WorkerPool& workers = pool ? *pool : WorkerPool::shared();
    workers.run(
        parts,
        [](void* c, std::size_t k) {
            const auto& ctx = *static_cast<const Context*>(c);
            (*ctx.range)(k * ctx.items / ctx.parts, (k + 1) * ctx.items / ctx.parts);
        },
        &context);
}

}  // namespace glowmere::platform
