#ifndef QUARROW_TESTS_SUPPORT_EXPECT_THROW_MSG_H_
#define QUARROW_TESTS_SUPPORT_EXPECT_THROW_MSG_H_

#include <string>

#include <gtest/gtest.h>

// Expects `statement` to throw `exception_type` (or a type derived from it)
// whose what() is exactly `expected_message`.
#define EXPECT_THROW_MSG(statement, exception_type, expected_message)         \
  do {                                                                        \
    try {                                                                     \
      statement;                                                              \
      ADD_FAILURE() << "Expected " #exception_type " with message: "          \
                    << (expected_message);                                    \
    } catch (const exception_type& quarrowCaught) {                           \
      EXPECT_EQ(std::string(quarrowCaught.what()),                            \
                std::string(expected_message));                               \
    } catch (...) {                                                           \
      ADD_FAILURE() << "Expected " #exception_type ", caught something else"; \
    }                                                                         \
  } while (false)

#endif  // QUARROW_TESTS_SUPPORT_EXPECT_THROW_MSG_H_
