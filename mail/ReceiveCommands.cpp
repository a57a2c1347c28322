#include "ReceiveCommands.h"

#include <utility>

ReceiveCommands::Answer ReceiveCommands::Ask(Command command, int row, bool connectionBusy)
{
    if (running_ == Command::None && !connectionBusy)
        return Answer::Run;
    const bool waits = command == Command::Read || command == Command::Reply || command == Command::Delete;
    if (running_ == Command::Receive && waits && !pending_) {
        pending_ = Request{command, row};
        return Answer::Queued;
    }
    return Answer::Refused;
}

ReceiveCommands::Running::Running(ReceiveCommands &commands, Command command)
    : commands_(commands)
    , previous_(std::exchange(commands.running_, command))
{
    commands_.abandoned_ = false;
}

ReceiveCommands::Running::~Running()
{
    commands_.running_ = previous_;
}

void ReceiveCommands::Abandon()
{
    if (running_ == Command::None)
        return;
    abandoned_ = true;
    pending_.reset();
}

std::optional<ReceiveCommands::Request> ReceiveCommands::TakePending()
{
    return std::exchange(pending_, std::nullopt);
}
