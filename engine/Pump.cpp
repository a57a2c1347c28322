#include "Pump.h"

ProcessMessagesFunction EnginePump::Current = nullptr;

void SetProcessMessages(ProcessMessagesFunction function)
{
    EnginePump::Current = function;
}
