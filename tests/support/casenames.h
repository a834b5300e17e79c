#pragma once

// Table cases of TEST_P named by their `name` field: in the test names and
// wherever GoogleTest prints a case, so the names stay readable and the same
// from build to build instead of showing the bytes of the case object.

#include <ostream>
#include <string>

namespace larnowe::test {

// Found by argument-dependent lookup only: a test file brings it into the
// namespace of its cases with `using larnowe::test::PrintTo;`.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

} // namespace larnowe::test
