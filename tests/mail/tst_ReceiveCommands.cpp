/*
 * Tests ReceiveCommands, which decides whether a requested command runs now, waits for the running
 * one or is refused. A Running object marks a command as current for its scope. While it is
 * current, Ask answers a request for a row, given whether the connection awaits a reply, and
 * TakePending hands out the queued request at most once. Abandon drops the queued request and
 * flags the running command, and FetchBegins clears the flag that Hidden sets.
 */
#include "ReceiveCommands.h"

#include <QTest>

using Command = ReceiveCommands::Command;
using Answer = ReceiveCommands::Answer;

// The receive window's rules for commands of the server, without a window.
class TestReceiveCommands : public QObject
{
    Q_OBJECT

private slots:
    // During a list, a Read, Reply or Delete waits for it once; a second one, and a Receive, are
    // refused; during any other command, and while the connection still waits for an answer,
    // everything is.
    void askedWhileAnotherRuns_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("connectionBusy");
        QTest::addColumn<int>("answer");
        // The table stores the enums as int, so each row casts them and the test casts them back.
        const auto row = [](const char *name, Command running, Command asked, bool busy, Answer answer) {
            QTest::newRow(name) << int(running) << int(asked) << busy << int(answer);
        };
        row("nothing runs", Command::None, Command::Read, false, Answer::Run);
        // Nothing runs here, yet a busy connection alone is enough to refuse.
        row("the late QUIT waits", Command::None, Command::Read, true, Answer::Refused);
        row("read during the list", Command::Receive, Command::Read, true, Answer::Queued);
        row("reply during the list", Command::Receive, Command::Reply, true, Answer::Queued);
        row("delete during the list", Command::Receive, Command::Delete, true, Answer::Queued);
        row("receive during the list", Command::Receive, Command::Receive, true, Answer::Refused);
        // Receive is refused whether or not the connection is busy, so this refusal comes from the
        // running list alone.
        row("receive during the list, between replies", Command::Receive, Command::Receive, false, Answer::Refused);
        row("read during a read", Command::Read, Command::Read, true, Answer::Refused);
        row("receive during a delete", Command::Delete, Command::Receive, false, Answer::Refused);
    }
    void askedWhileAnotherRuns()
    {
        QFETCH(int, running);
        QFETCH(int, asked);
        QFETCH(bool, connectionBusy);
        QFETCH(int, answer);
        ReceiveCommands commands;
        const ReceiveCommands::Running guard(commands, Command(running));
        // The row is passed as 4 so the test can check that the queued request carries it
        // unchanged.
        QCOMPARE(int(commands.Ask(Command(asked), 4, connectionBusy)), answer);
        const std::optional<ReceiveCommands::Request> pending = commands.TakePending();
        // Only a Queued answer leaves a pending request, and Run and Refused leave none.
        QCOMPARE(pending.has_value(), answer == int(Answer::Queued));
        if (pending) {
            QCOMPARE(int(pending->command), asked);
            QCOMPARE(pending->row, 4);
        }
    }

    void onlyOneRequestWaits()
    {
        ReceiveCommands commands;
        const ReceiveCommands::Running guard(commands, Command::Receive);
        QCOMPARE(commands.Ask(Command::Reply, 1, true), Answer::Queued);
        // The Delete is refused because the Reply already fills the single waiting place, although
        // a lone Delete would be queued.
        QCOMPARE(commands.Ask(Command::Delete, 2, true), Answer::Refused);
        QCOMPARE(int(commands.TakePending()->command), int(Command::Reply));
        // Taking the pending request empties the waiting place.
        QVERIFY(!commands.TakePending());
    }

    // Close abandons what runs and what waits for it; the next command starts clean.
    void closeAbandons()
    {
        ReceiveCommands commands;
        {
            const ReceiveCommands::Running guard(commands, Command::Receive);
            QCOMPARE(commands.Ask(Command::Read, 0, true), Answer::Queued);
            commands.Abandon();
            QVERIFY(commands.Abandoned());
            QVERIFY(!commands.TakePending());
        }
        // Leaving the guard's scope ends the command even after Abandon.
        QVERIFY(!commands.Busy());
        const ReceiveCommands::Running next(commands, Command::Read);
        // A new Running clears the abandoned flag.
        QVERIFY(!commands.Abandoned());
        QCOMPARE(int(commands.Current()), int(Command::Read));
    }

    void hiddenSinceFetch()
    {
        ReceiveCommands commands;
        commands.FetchBegins();
        QVERIFY(!commands.HiddenSinceFetch());
        commands.Hidden();
        QVERIFY(commands.HiddenSinceFetch());
        // A new fetch forgets an earlier Hidden.
        commands.FetchBegins();
        QVERIFY(!commands.HiddenSinceFetch());
    }
};

// Runs without a GUI application, since the tests need no window.
QTEST_GUILESS_MAIN(TestReceiveCommands)
#include "tst_ReceiveCommands.moc"
