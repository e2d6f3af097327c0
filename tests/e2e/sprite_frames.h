#pragma once

// Header-only: every .cpp in this folder is a test program of its own.
//
// PNG frames for the sprite builder of a test's game folder.

#include "graphics/image.h"
#include "graphics/png.h"
#include "tests/support/game_run.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Writes a width x height frame of one colour to content_src/sprites/<relative> (folders made); true
// when it was written.
inline bool WriteSolidFrame(const GameFolder& folder, const std::string& relative, uint32_t width,
                            uint32_t height, uint32_t colour)
{
    qoImage frame;
    if (!frame.Create(width, height))
        return false;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            frame.SetPixel(x, y, colour);
    const std::filesystem::path path = folder.root() / "content_src/sprites" / relative;
    std::filesystem::create_directories(path.parent_path());
    return write_png_file(frame, path.string()) == 1;
}
