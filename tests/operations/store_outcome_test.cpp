// A file store's answer as an operation's: the value kept, or Refused with
// the store's own text.

#include "operations/store_outcome.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
namespace util = glowmere::util;
using operations::ErrorKind;

TEST(StoreOutcome, AStoreErrorBecomesRefusedWithItsText) {
    EXPECT_EQ(operations::from_store(util::Result<std::string>("kept")).value(), "kept");
    EXPECT_EQ(operations::from_store(util::Result<std::string>(util::Err(std::string("disk full")))).error(),
              operations::operation_error(ErrorKind::Refused, "disk full"));
    EXPECT_TRUE(operations::from_store(util::Status(util::Unit{})));
    EXPECT_EQ(operations::from_store(util::Status(util::Err(std::string("no")))).error().kind, ErrorKind::Refused);
}
