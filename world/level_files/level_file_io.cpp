/*
 * Turns level and save-game names into paths and moves files between disk and
 * ReadLevel/WriteLevel. Each entry point first checks that the scene has segments and that the
 * name passes IsSafeFileName. Loading kHiddenLevelName reads a fixed path among the sprite content
 * and XORs the bytes with a one-byte key before parsing. Saving the level named kHiddenLevelSource
 * also writes a scrambled copy to that path. Writes create missing folders and go through
 * SaveFileAtomically.
 */
#include "world/level_files/level_file_io.h"

#include "core/debug_stream.h"
#include "core/level_location.h"
#include "core/path_safety.h"
#include "core/user_folder.h"
#include "core/whole_file.h"
#include "graphics/renderer.h"
#include "world/level_files/level_file.h"
#include "world/scene/scene.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
// The hidden level is kept scrambled among the sprite data.
constexpr const char* kHiddenLevelSource = "fxdcwtovgtnmmyq";
constexpr const char* kHiddenLevelPath = "content/sprites/tile6";
constexpr uint8_t kHiddenLevelKey = 0xA7;

// XOR with the same byte undoes itself, so this one function both scrambles and unscrambles.
void Scramble(std::vector<uint8_t>& bytes)
{
    for (uint8_t& byte : bytes)
    {
        byte ^= kHiddenLevelKey;
    }
}

// Only a complete read within kMaxLevelFileBytes counts; every other outcome is false.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    return ReadWholeFile(path, bytes, kMaxLevelFileBytes) == WholeFileRead::Read;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    // Folder errors are ignored here; a folder that still cannot be made shows up as the atomic
    // save failing.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return SaveFileAtomically(path, data, size);
}

bool SafeName(const std::string& name)
{
    if (IsSafeFileName(name))
    {
        return true;
    }
    debugStream << "Level name refused: " << name << "\n";
    return false;
}
} // namespace

std::string SaveGamePath(const std::string& name)
{
    return GetUserFolderPath() + "user/save/" + name;
}

bool LoadLevelFile(qo_scene& scene)
{
    // The picture is cleared before any check, so a failed load hands the renderer no picture from
    // the last level.
    scene.levelPicture.clear();
    if (scene.Segments() == nullptr || !SafeName(scene.levelName))
    {
        return false;
    }
    std::string path = LevelPath(scene.levelLocation, scene.levelName);
    // The hidden level is always read from the game's content, whatever location the scene had.
    const bool hidden = scene.levelName == kHiddenLevelName;
    if (hidden)
    {
        path = kHiddenLevelPath;
        scene.levelLocation = LevelLocation::Game;
    }
    std::vector<uint8_t> bytes;
    bool read = ReadFile(path, bytes);
    if (read)
    {
        if (hidden)
        {
            Scramble(bytes);
        }
        read = ReadLevel(scene, bytes.data(), bytes.size(), false);
    }
    // Saving takes the renderer's picture, so it must be this level's (or none) from now on.
    if (qoRenderer* renderer = scene.GetServices().renderer)
    {
        // This runs on failure too, handing over the empty picture.
        renderer->SetLevelPicture(scene.levelPicture.data(), scene.levelPicture.size());
    }
    return read;
}

bool SaveLevelFile(qo_scene& scene)
{
    if (scene.Segments() == nullptr || !SafeName(scene.levelName))
    {
        return false;
    }
    SegmentBlob file = WriteLevel(scene, false);
    if (!file || !WriteFile(LevelPath(scene.levelLocation, scene.levelName), file.Data(), file.Size()))
    {
        debugStream << "Error saving level " << scene.levelName << "\n";
        return false;
    }
    // The result of writing the scrambled copy is not checked; success depends on the main file
    // alone.
    if (scene.levelName == kHiddenLevelSource)
    {
        std::vector<uint8_t> copy(file.Data(), file.Data() + file.Size());
        Scramble(copy);
        WriteFile(kHiddenLevelPath, copy.data(), copy.size());
    }
    return true;
}

bool LoadSaveGame(qo_scene& scene, const std::string& name)
{
    std::vector<uint8_t> bytes;
    // The name is checked before any path is built from it.
    if (scene.Segments() == nullptr || !SafeName(name) || !ReadFile(SaveGamePath(name), bytes))
    {
        return false;
    }
    return ReadLevel(scene, bytes.data(), bytes.size(), true);
}

bool SaveLevelDiff(qo_scene& scene, const std::string& name)
{
    if (scene.Segments() == nullptr || !SafeName(name))
    {
        return false;
    }
    SegmentBlob file = WriteLevel(scene, true);
    if (!file || !WriteFile(SaveGamePath(name), file.Data(), file.Size()))
    {
        debugStream << "Error saving diff " << scene.levelName << "\n";
        return false;
    }
    return true;
}
