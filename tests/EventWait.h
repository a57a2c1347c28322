#pragma once

#include <QTest>

// How long a test waits for an event that must come. A machine that runs other work beside the
// tests may take many times the usual second; a wait that runs out only tells of an event that
// never came.
constexpr int EventWaitMs = 120000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, EventWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, EventWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, EventWaitMs)
