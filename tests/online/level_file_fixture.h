#pragma once

#include "tests/world/hex.h"

#include <string>

// Files as the engine's own level writer makes them, for code that checks a level whole before keeping it.

// "VX_LVL" with two blocks of tiles and a picture.
inline std::string TwoBlockLevelFile()
{
    return FromHex("56 58 5f 4c 56 4c 2c 00 f5 00 00 00 02 00 00 00 56 58 5f 4d 54 44 04 00 25 00 00 00 0b "
                   "00 00 00 6f 00 "
                   "00 00 01 00 00 00 01 00 00 00 04 00 00 00 89 50 4e 47 00 00 00 00 00 06 00 00 00 60 00 "
                   "00 00 81 00 00 "
                   "00 00 00 00 00 0e 00 02 00 00 78 9c 0b 63 60 60 60 63 40 02 3c 40 cc 08 c2 c2 2c 0c 8c "
                   "3f fe f3 43 85 "
                   "05 1e 04 ba 3c 7c 67 04 e5 39 1c e8 10 6a 32 e6 83 e9 61 d4 f0 97 d9 b5 99 19 ca 63 d9 "
                   "c2 a0 0d 36 95 "
                   "11 61 2a 13 dc 54 46 01 c7 13 3c dc 30 53 15 98 01 8b 7e 0c d5 58 00 00 00 72 00 00 00 "
                   "ff ff 00 00 0e "
                   "00 02 00 00 78 9c d3 66 60 60 60 63 e0 63 80 03 26 20 66 04 61 61 46 03 c7 13 3c dc 50 "
                   "61 81 05 0c ee "
                   "60 a5 fc 08 a5 1c 70 a5 cc 2c 82 15 d7 99 61 4a 3f 24 b4 3c 3c c3 08 e5 39 30 1c 15 6a "
                   "be 5b 0c d3 c3 "
                   "28 09 00 a7 f3 0a d1");
}

// "VX_LDF", a save game of one block.
inline std::string SaveGameFile()
{
    return FromHex("56 58 5f 4c 44 46 2c 00 67 00 00 00 01 00 00 00 56 58 5f 4d 54 44 04 00 21 00 00 00 0b "
                   "00 00 00 6f 00 "
                   "00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 32 00 00 00 2b 00 00 00 00 00 "
                   "00 00 0e 00 01 "
                   "00 00 78 9c d3 66 60 60 60 63 40 02 2c 40 cc 08 c2 c2 8c 3d 8c 3f fe f3 43 85 05 26 30 "
                   "00 00 2c f4 03 "
                   "7f");
}
