#pragma once

#include <cstdio>
#include <cstdlib>

// LARNOWE_ASSERT(cond): an invariant the core relies on. Checked where
// assertions are (a debug build, and any build of the tests or fuzzers,
// which define LARNOWE_FORCE_ASSERTS as Qt's QT_FORCE_ASSERTS), where a
// broken one names itself and aborts; otherwise compiled out, the condition
// never evaluated.

namespace larnowe::detail {

[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace larnowe::detail

#if !defined(NDEBUG) || defined(LARNOWE_FORCE_ASSERTS)
#define LARNOWE_ASSERT(cond)                                                                       \
    ((cond) ? static_cast<void>(0) : ::larnowe::detail::assertionFailed(#cond, __FILE__, __LINE__))
#else
#define LARNOWE_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
