#include "SetupProgramBlock.h"
#include "VersionRecord.h"

QUORVELIX_VERSION_RECORD({1, 0, 0, 18}, "1.0.0.0", "Quorvelix for encrypting e-mail and plain text", "Quorvelix",
                         "quorvelix-setup", "quorvelix-setup", 0x0413, 1252);

int main(int argc, char **argv)
{
    return SetupProgramBlock(argc, argv);
}
