#pragma once

// The engine lets the application process pending messages through a function that the program
// sets at start. With none set, the engine does not pump.
using ProcessMessagesFunction = void (*)();

void SetProcessMessages(ProcessMessagesFunction function);

namespace EnginePump {
extern ProcessMessagesFunction Current;

inline void Step()
{
    if (Current)
        Current();
}

// Work between two pumps: small enough that Stop and the timers act within a few milliseconds.
constexpr int StepBytes = 16384;
} // namespace EnginePump
