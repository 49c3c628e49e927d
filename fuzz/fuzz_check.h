#pragma once
// Checks that a fuzz target makes beyond "does not crash": a broken invariant prints what broke
// and aborts, so the fuzzer keeps the input as a finding and the replay test fails on it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelo::fuzz {

// Aborts with `what` (and the detail, when given) unless `holds`.
inline void require(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace kelo::fuzz
