#pragma once
// Checks for what only a programming mistake can cause: a component used before it is attached
// to a scene object, a state action run without its state. They are on in debug and sanitizer
// builds (KELO_ASSERTS is 1 unless NDEBUG is set; the sanitizer build sets it to 1) and cost
// nothing elsewhere. A failed check goes to the assert handler instead of dereferencing null:
// by default it writes the check to standard error and aborts; a game may route it to its crash
// reporter, and tests put in a handler that throws. Configuration errors (a reference left
// empty in the scene, an index outside a list) are no programming mistakes: they stay errors
// that the engine logs.

#ifndef KELO_ASSERTS
#ifdef NDEBUG
#define KELO_ASSERTS 0
#else
#define KELO_ASSERTS 1
#endif
#endif

namespace kelo {

struct AssertFailure {
    const char* check;    // the expression that was false
    const char* message;  // what went wrong, in the game's words
    const char* file;
    int line;
};

using AssertHandler = void (*)(const AssertFailure&);

// Puts a handler in place and returns the one before it; null puts back the default. A handler
// that returns ends the process like the default does.
AssertHandler setAssertHandler(AssertHandler handler);

// Hands the failure to the current handler (the checks below call it).
[[noreturn]] void assertFailed(const AssertFailure& failure);

inline constexpr bool kAssertsOn = KELO_ASSERTS != 0;

}  // namespace kelo

#if KELO_ASSERTS
#define KELO_ASSERT(check, message) \
    ((check) ? void(0) : ::kelo::assertFailed(::kelo::AssertFailure{#check, message, __FILE__, __LINE__}))
#else
#define KELO_ASSERT(check, message) void(0)
#endif
