#pragma once

#include <QTest>

namespace qbtest {

// How long a test waits for a condition before it fails: long enough for a machine whose every core
// is busy. A wait whose condition holds ends at once, so a passing test never waits this long.
inline constexpr int PatienceMs = 120000;

} // namespace qbtest

// Qt's own waits give up after five seconds, which a busy machine can exceed.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, qbtest::PatienceMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, qbtest::PatienceMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, qbtest::PatienceMs)
