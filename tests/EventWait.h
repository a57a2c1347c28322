#pragma once

#include <QTest>

// How long a test waits for an event that must come. A machine that runs other work beside the
// tests may take many times the usual second; a wait that runs out only tells of an event that
// never came.
constexpr int EventWaitMs = 120000;

// Qt's QTRY macros wait three times their time-out before they fail (the last two to say whether
// more time would have helped): six minutes for one missed event, past the watchdog and CTest's
// limit, so that the failure was never told and the cases after it never ran. These wait once, then
// fail with the check's own words; a failure inside the check ends the wait too.
#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                        \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, timeout);                    \
        QVERIFY(expr);                                                                                                 \
    } while (false)
#undef QTRY_VERIFY2_WITH_TIMEOUT
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                                                    \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, timeout);                    \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                                             \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return QTest::currentTestFailed() || (expr) == (expected); }, timeout);          \
        QCOMPARE(expr, expected);                                                                                      \
    } while (false)

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, EventWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, EventWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, EventWaitMs)
