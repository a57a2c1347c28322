#include "MainProgramBlock.h"
#include "VersionRecord.h"

QUORVELIX_VERSION_RECORD({2, 0, 1, 329}, "2.0", "Encryptie, Decryptie en Compressie", "Quorvelix", "Quorvelix",
                         "quorvelix", 0x0413, 1252);

int main(int argc, char **argv)
{
    return MainProgramBlock(argc, argv);
}
