#include "CarriedResources.h"

#include <QResource>

// The binary resource file that the build made from the finished program and its library.
__asm__(".section .rodata\n"
        ".balign 16\n"
        ".type quorvelix_carried_resources, @object\n"
        "quorvelix_carried_resources:\n"
        ".incbin \"" QUORVELIX_CARRIED_RCC "\"\n"
        ".previous\n");

extern "C" const unsigned char quorvelix_carried_resources[];

void RegisterCarriedResources()
{
    static const bool registered = QResource::registerResource(quorvelix_carried_resources);
    Q_UNUSED(registered);
}
