#pragma once

#include <optional>

// The receive window's commands of the server, one at a time: the one that runs, the one asked for
// meanwhile, whether Close abandoned the running one, and the window's hides since a fetch began.
// No widgets, so that the rules can be driven without a window.
class ReceiveCommands
{
public:
    enum class Command { None, Receive, Read, Reply, Delete };
    struct Request
    {
        Command command;
        int row;
    };
    enum class Answer { Run, Queued, Refused };

    // What becomes of a command asked for: it runs when nothing runs and the connection is idle; a
    // Read, Reply or Delete asked for during the list waits until the list has stopped after the
    // subject in hand (the caller stops it) and then acts on the row chosen; anything else is
    // refused, a Receive during the list too.
    Answer Ask(Command command, int row, bool connectionBusy);

    // Marks the command as running until the returned guard goes; Close may abandon it meanwhile.
    class Running
    {
    public:
        Running(ReceiveCommands &commands, Command command);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        ReceiveCommands &commands_;
        Command previous_;
    };

    Command Current() const { return running_; }
    bool Busy() const { return running_ != Command::None; }
    // Close: the running command ends without a word, and nothing queued follows it.
    void Abandon();
    bool Abandoned() const { return abandoned_; }
    // The request queued behind the list, once; empty when there is none.
    std::optional<Request> TakePending();
    void DropPending() { pending_.reset(); }

    // The window was hidden; a fetch begins; whether the window was hidden since.
    void Hidden() { ++hides_; }
    void FetchBegins() { fetchHides_ = hides_; }
    bool HiddenSinceFetch() const { return hides_ != fetchHides_; }

private:
    Command running_ = Command::None;
    std::optional<Request> pending_;
    bool abandoned_ = false;
    int hides_ = 0;
    int fetchHides_ = 0;
};
