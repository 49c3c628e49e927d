/*
 * Routes failed checks to a replaceable handler, with writing to standard error and aborting as
 * the default.
 */
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>

namespace kelo {
namespace {

[[noreturn]] void writeAndAbort(const AssertFailure& failure) {
    std::fprintf(stderr, "%s:%d: %s (%s)\n", failure.file, failure.line, failure.message, failure.check);
    std::abort();
}

AssertHandler& currentHandler() {
    static AssertHandler handler = &writeAndAbort;
    return handler;
}

}  // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    AssertHandler previous = currentHandler();
    currentHandler() = handler ? handler : &writeAndAbort;
    return previous;
}

void assertFailed(const AssertFailure& failure) {
    currentHandler()(failure);
    // Reached only when the handler returns; this keeps the function's noreturn promise, while a
    // handler that throws leaves before it.
    writeAndAbort(failure);
}

}  // namespace kelo
