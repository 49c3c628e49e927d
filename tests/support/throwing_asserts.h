#pragma once
// Turns the programming-mistake checks of platform/assert.h into exceptions while it lives, so
// a test can show which check a misuse trips.

#include <stdexcept>
#include <string>

#include "platform/assert.h"

namespace kelo::testing {

class AssertTripped : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ThrowingAsserts {
public:
    ThrowingAsserts() : previous_(setAssertHandler(&trip)) {}
    ~ThrowingAsserts() { setAssertHandler(previous_); }
    ThrowingAsserts(const ThrowingAsserts&) = delete;
    ThrowingAsserts& operator=(const ThrowingAsserts&) = delete;

private:
    static void trip(const AssertFailure& failure) { throw AssertTripped(failure.message); }
    AssertHandler previous_;
};

}  // namespace kelo::testing
