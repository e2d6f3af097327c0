// Writes the committed seed inputs of the fuzz targets with the engine's own writers:
//   write_fuzz_seeds <folder>   (normally fuzz/corpus)
// Each reader gets a few small, valid files, so fuzzing starts from deep inside the formats.
#include "core/memory_pool.h"
#include "fuzz/persist_host.h"
#include "graphics/font_metadata.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "graphics/sprite_set.h"
#include "script/bytecode_cache.h"
#include "script/persist_files.h"
#include "tests/audio/ogg_encoder.h"
#include "tests/online/service_reply_builder.h"
#include "world/level_files/level_file.h"
#include "world/particles/fluid.h"
#include "world/particles/particle_engine.h"
#include "world/particles/script_ref.h"
#include "world/props/prop.h"
#include "world/replay/replay.h"
#include "world/scene/scene.h"
#include "world/segment_records/level_segment_blob.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/level_segment.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The absolute output folder, set once by main; every Save writes under root/target, so target
// names the corpus folder of one fuzz target.
std::filesystem::path root;

// Writes one seed file, creating the target folder first and truncating any file of the same name,
// so running the tool again overwrites its seeds rather than appending to them.
void Save(const std::string& target, const std::string& name, const void* data, size_t size)
{
    std::filesystem::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Form for writers that return their bytes as a vector.
void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Save(target, name, bytes.data(), bytes.size());
}

// Writes two images of 1×2 and 5×6 pixels through the engine's own PNG writer.
void WritePngSeeds()
{
    for (uint32_t size : {1u, 5u})
    {
        qoImage image;
        image.Create(size, size + 1);
        for (uint32_t y = 0; y < size + 1; ++y)
            for (uint32_t x = 0; x < size; ++x)
                image.SetPixel(x, y, 0x80402010u * (x + 3 * y + 1));
        uint8_t* bytes = nullptr;
        uint32_t byteCount = 0;
        // The bytes are saved only when the writer returns 1, and the buffer goes back to the pool
        // either way.
        if (WritePngToMemory(image, &bytes, &byteCount) == 1)
            Save("png", "rgba-" + std::to_string(size) + ".png", bytes, byteCount);
        PoolFree(bytes);
    }
}

// Builds two sprites, each with two frames that use one piece apiece, plus one page of fixed
// bytes, and saves the set as EncodeSpriteSet lays it out in memory.
void WriteSpriteSetSeeds()
{
    SpriteSet set(nullptr, 1, "seed");
    for (uint32_t s = 0; s < 2; ++s)
    {
        auto sprite = CreateSprite(2, 2);
        sprite->name = "sprite" + std::to_string(s);
        sprite->sourcePath = "seed/" + sprite->name;
        // The first byte of extraData is the sprite's index, so the two sprites differ in it.
        sprite->extraData = {uint8_t(s), 7};
        sprite->paletteCount = 1;
        for (uint32_t f = 0; f < 2; ++f)
        {
            SpriteFrame& frame = sprite->frames[f];
            frame.frameNumber = static_cast<uint16_t>(f);
            frame.bounds = {-4, -4, 4, 4};
            frame.sheet = {0, 0, 8, 8};
            // Frame f points at piece f alone, so pieces 0 and 1 are each used by one frame.
            frame.firstPiece = f;
            frame.pieceCount = 1;
            sprite->pieces[f] = SpritePiece{0, 0, 0, 8, 8, -4, -4};
        }
        set.AddSprite(std::move(sprite));
    }
    const uint8_t page[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    // AddPage is handed a pool-allocated copy of the page bytes rather than the local array.
    auto* data = static_cast<uint8_t*>(PoolAlloc(sizeof page));
    std::memcpy(data, page, sizeof page);
    set.AddPage(0, 0, data, sizeof page);
    Save("sprite_set", "two-sprites", EncodeSpriteSet(set));
}

// Five glyphs at pixel size 16 and ascent 12, three with codes below 128 and two with codes above
// 255.
void WriteFontMetadataSeeds()
{
    qoFontMetadata metadata;
    metadata.pixelSize = 16;
    metadata.ascent = 12;
    for (uint32_t code : {32u, 65u, 66u, 0x3A9u, 0x20ACu})
    {
        // The index of each new code is the map's size, and C++17 evaluates the right side of the
        // assignment first, so the codes get 0 to 4 in loop order.
        metadata.glyphs[code] = static_cast<uint32_t>(metadata.glyphs.size());
        // The advance is 8 plus the code mod 5: 32 gives 10, 65 gives 8, 66 gives 9, 0x3A9 gives
        // 10 and 0x20AC gives 12.
        metadata.advances[code] = 8 + code % 5;
    }
    Save("font_metadata", "five-glyphs", WriteFontMetadata(metadata));
}

// Builds a minimal 16-bit PCM WAV in memory: a RIFF header, a 16-byte fmt chunk and one data
// chunk, with every field little-endian. The RIFF size 36 + dataBytes counts WAVE (4), the fmt
// chunk with its header (24) and the data header (8), so 64 mono samples give 128 data bytes, a
// RIFF size of 164 and a 172-byte file.
std::vector<uint8_t> Wave(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    // Format tag 1 is uncompressed PCM.
    u16(1);
    u16(channels);
    u32(rate);
    // The byte rate is rate × channels × 2 bytes, which is 176400 for the stereo seed, and the
    // block align is channels × 2.
    u32(rate * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    text("data");
    u32(dataBytes);
    // Samples are written in the order given, so stereo input must already alternate channels; the
    // 64 stereo samples here make 32 frames.
    for (int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    return out;
}

// A sine of amplitude 8000 stepping 0.05 radians per sample, well inside the int16 range; one
// period takes about 126 samples.
std::vector<int16_t> Tone(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(0.05 * static_cast<double>(i)));
    return samples;
}

void WriteSoundSeeds()
{
    Save("wave", "mono.wav", Wave(1, 22050, Tone(64)));
    Save("wave", "stereo.wav", Wave(2, 44100, Tone(64)));
    // The Ogg seed comes from the test encoder with 2048 samples, using the same channel count and
    // rate as the mono WAV, and is saved for the ogg target.
    const std::string ogg = EncodeOgg(Tone(2048), 1, 22050);
    Save("ogg", "mono.ogg", ogg.data(), ogg.size());
}

void WriteTranslatorSeeds()
{
    // One small source that holds an include, a persist member, an array<> member, an _ptr call
    // and a funcdef, which are the constructs the translator fuzzer's passes are named after.
    const char* source = "#include \"actor.h\"\n"
                         "class player : entity_base {\n"
                         "    persist int coins = 0;\n"
                         "    array<string> names;\n"
                         "    void step() { if (x_ptr(self) != NULL) self->move(); }\n"
                         "};\n"
                         "funcdef void callback(int);\n";
    Save("translator", "class.cpp", source, std::strlen(source));
}
void WriteProtocolUrlSeeds()
{
    // Each URL keeps its double quotes inside the string: one install with a space in its last
    // part, one installPlay and one replay.
    const std::pair<const char*, const char*> urls[] = {
        {"install", "\"ravelwick://install/1234/my level\""},
        {"install-play", "\"ravelwick://installPlay/77/abc\""},
        {"replay", "\"ravelwick://replay/9876\""},
    };
    for (const auto& [name, url] : urls)
        Save("protocol_url", name, url, std::strlen(url));
}
void WriteServiceReplySeeds()
{
    // The first byte picks the parser by its value mod 4 in the service-replies fuzzer, so 0 to 3
    // here select text, score list, login and replay.
    auto save = [](const std::string& name, char parser, const std::string& reply)
    {
        const std::string bytes = parser + reply;
        Save("service_replies", name, bytes.data(), bytes.size());
    };
    save("text", 0, "1 Welcome back");
    save("score-list", 1, ScoreList(2, 1, 1, 0).bytes());
    save("login", 2, LoginReply("1", 1, 4321, "session-key").bytes());
    ServiceReply replay;
    // The replay reply stops after its header texts, the U16 and one more text, and carries no
    // replay data after them.
    replay.Text("VX_RPL").Text("2").U16(4).Text("anna").Text("VX_RPL1");
    save("replay", 3, replay.bytes());
}
// A block with two segments of tiles, filth and a prop, and backdrop props of its own.
void WriteLevelSegmentSeeds()
{
    // Slots 0 and 37 become segments at (16, -16) and (21, -14). slot % 16 gives the column and
    // slot / 16 the row, so 37 is column 5, row 2, which WriteSegment also receives.
    LevelSegment block(1, -1);
    for (int32_t slot : {0, 37})
    {
        SegmentData segment(16 + slot % 16, -16 + slot / 16, kSegmentTiles, 21);
        for (int32_t x = 0; x < 4; ++x)
        {
            // Cells at x 0 to 3 are set in row 10 of the main layer and in row 2 of layer 3, with
            // filth under the cells of row 10.
            TileCell cell = TileCell::Make(true, x * 5, 1, uint8_t(x + 1), 0);
            cell.bytes[1] = 0xF1;
            segment.SetCell(kMainLayer, x, 10, cell);
            segment.SetCell(3, x, 2, cell);
            FilthEntry filth;
            filth.bytes[0] = 0x13;
            segment.SetFilth(x, 10, filth);
        }
        qo_prop* prop = new qo_prop;
        prop->id = 111 + uint32_t(slot);
        prop->x = 100.5f;
        prop->rotation = -90.0f;
        segment.AddProp(prop);
        // Drops this function's own reference once AddProp has the prop.
        prop->Release();
        segment.levelUid = 9;
        // levelUid is set before writing so that the stored segment carries it.
        block.StoreSlot(slot, WriteSegment(segment, uint8_t(slot % 16), uint8_t(slot / 16), nullptr));
    }
    SegmentData backdrop(1, -1, 2, 1);
    qo_prop* prop = new qo_prop;
    prop->id = 5;
    backdrop.AddProp(prop);
    prop->Release();
    // The backdrop segment is stored as the block's own blob, apart from the numbered slots.
    block.StoreOwnBlob(WriteSegment(backdrop, 0, 0, nullptr));
    // The whole block is saved deflated as block.bin, and the blob of slot 37 alone is saved as
    // segment.bin.
    const SegmentBlob stored = DeflateSegment(block);
    Save("level_segment", "block.bin", stored.Data(), stored.Size());
    Save("level_segment", "segment.bin", block.Slot(37).Data(), block.Slot(37).Size());
}

void WriteLevelSeeds()
{
    // One scene serves all three saves, so each file builds on the one before: first empty, then
    // with nine tiles, a picture and a backup, then with one more tile written as a diff.
    qo_scene* scene = new qo_scene({}, 21, 25, "seed");
    scene->update();
    const auto save = [scene](const std::string& name, bool isDiff)
    {
        const SegmentBlob file = WriteLevel(*scene, isDiff);
        Save("level_file", name, file.Data(), file.Size());
    };
    save("empty", false);
    for (int x = -20; x <= 20; x += 5)
        scene->set_tile(x, 2, 19, true, int16_t(x & 7), 1, uint8_t(x + 30), 0);
    scene->levelPicture = {0x89, 'P', 'N', 'G'};
    // SaveBackup runs before the full save, and SaveAll runs before the diff save, after the tile
    // set at (3, 3).
    scene->Segments()->SaveBackup();
    save("two-blocks", false);
    scene->set_tile(3, 3, 19, true, 0, 1, 9, 0);
    scene->Segments()->SaveAll();
    save("save-game", true);
    scene->Release();
}

// A short run with inputs on every channel and two followed entities, behind the service's header.
void WriteReplaySeeds()
{
    // Asks for uids of entities 5 and 9. Only the first gets a frame, one on each of 40 steps,
    // while SetState fills every input channel on each step.
    Replay replay;
    replay.StartRecording(2, "forest-1a");
    const uint32_t player = replay.GetUid(5);
    replay.GetUid(9);
    for (int step = 0; step < 40; ++step)
    {
        // The first two values cycle -1, 0, 1, changing every 5 and every 7 steps. The next three
        // toggle 0/1 every 3, 11 and 13 steps, then come two counters running 0 to 15.
        replay.SetState({step / 5 % 3 - 1, step / 7 % 3 - 1, step / 3 % 2, step / 11 % 2, step / 13 % 2,
                         step % 16, (step / 2) % 16, 0});
        replay.AddReplayFrame(player, {0, step * 4, -step, 4, -1, 0});
        // StepInputChannels closes each step, after that step's state and frame are set.
        replay.StepInputChannels();
    }
    replay.FinishRecording();
    // The written replay goes behind the same header texts the service reply uses, which is the
    // served form the replay fuzzer reads.
    const ReplayFileBuffer file = replay.WriteReplay();
    ServiceReply served;
    served.Text("VX_RPL").Text("2").U16(4).Text("anna");
    std::string bytes = served.bytes();
    bytes.append(reinterpret_cast<const char*>(file.data.get()), file.size);
    Save("replay", "two-entities", bytes.data(), bytes.size());

    // Lists 1 and 3 with no list 2, as a replay whose second followed entity never got a frame reads. The
    // engine's writer never leaves a gap, so this body is laid out by hand.
    ServiceReply body;
    body.U32(7 * 5);
    // Each of the kChannelCount channels gets the same two values, 1 and 255.
    for (int channel = 0; channel < Replay::kChannelCount; ++channel)
        body.U32(1).U8(255);
    body.U32(2);
    // Only lists 1 and 3 appear, for uids 5 and 9, the same entity numbers the recording above
    // asked for.
    for (const auto& [uid, list] : {std::pair{5u, 1u}, std::pair{9u, 3u}})
        body.U32(uid).U32(list).U32(1).U32(0).U32(uid * 10).U32(0).U32(1).U32(0);
    // compressBound gives the worst-case size; compress2 then lowers packedSize to the bytes it
    // wrote, and only those bytes are appended.
    uLongf packedSize = compressBound(body.bytes().size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(body.bytes().data()),
              body.bytes().size(), Z_DEFAULT_COMPRESSION);
    ServiceReply gapped;
    gapped.Text("VX_RPL").Text("2").U16(4).Text("anna").Text("VX_RPL1").U16(1);
    // The uncompressed length of body is written ahead of the packed bytes, together with the name
    // that was passed to StartRecording.
    gapped.U32(static_cast<uint32_t>(body.bytes().size())).U32(8).U8(2).U8(9).Text("forest-1a");
    std::string gappedBytes = gapped.bytes();
    gappedBytes.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    Save("replay", "lists-with-a-gap", gappedBytes.data(), gappedBytes.size());
}
// Particle types, global emitters and wind data as the engine saves them (to fixed names in the working
// folder, so in a scratch folder); the engine has no sprite sets here, so the types name no sprites.
void WriteParticleSeeds()
{
    // The current working folder is kept to return to, and content/data is created inside the
    // temporary folder before the saves run there.
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "ravelwick-particle-seeds";
    std::filesystem::create_directories(scratch / "content/data");
    std::filesystem::current_path(scratch);
    {
        // The wind data is saved with vorticity 0.75 before the engine exists, and the engine is
        // then given the fluid.
        auto fluid = ScriptRef<qo_fluid>::Adopt(new qo_fluid());
        fluid->tunables.vorticity = 0.75f;
        fluid->save();
        auto engine = ScriptRef<qo_particle_engine>::Adopt(
            new qo_particle_engine(nullptr, nullptr, fluid.get(), nullptr, "particles"));
        // Adds one particle type with a few non-default values, an emitter with no types and a
        // burst emitter that holds the type.
        auto spark = ScriptRef<qo_particle_type>::Adopt(engine->add_particle_type());
        spark->life = 2.5f;
        spark->flip_y = true;
        spark->tile_emitter = 3;
        spark->wind_scale_add = -1.25f;
        auto ground = ScriptRef<qo_global_emitter>::Adopt(engine->add_global_emitter("sparks_ground"));
        auto pop = ScriptRef<qo_global_emitter>::Adopt(engine->add_global_emitter("pop"));
        pop->burst = true;
        // An extra reference is taken on the type before the emitter receives it, while the
        // ScriptRef keeps its own.
        spark->AddRef();
        pop->add_particle_type(spark.get());
        engine->save_particles();
        engine->save_emitters();
    }
    // The block has already dropped the engine, the emitters and the fluid. Each file is read
    // whole from scratch and saved under the particle_files target.
    const auto keep = [&](const char* path, const std::string& name)
    {
        std::ifstream in(scratch / path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Save("particle_files", name, bytes.data(), bytes.size());
    };
    keep(qo_particle_engine::kParticlePath, "types");
    keep(qo_particle_engine::kEmitterPath, "emitters");
    keep(qo_fluid::kDataPath, "wind");
    // The old working folder is restored before scratch is removed, so the process does not sit
    // inside the folder being deleted.
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);
}
// The three persisted-state files of filled globals and of the globals as the scripts start, and bytecode
// caches of the same scripts.
void WritePersistSeeds()
{
    const std::filesystem::path home = std::filesystem::current_path();
    AppFlags flags;
    // When no host is made, no persist or cache seeds are written. Otherwise the working folder as
    // it stands after the host is made is treated as scratch and removed at the end.
    std::unique_ptr<ScriptHost> host = MakePersistFuzzHost(flags);
    if (host == nullptr)
        return;
    const std::filesystem::path scratch = std::filesystem::current_path();
    const PersistContext context = MakePersistContext(*host);
    const struct
    {
        PersistFileKind kind;
        const char* name;
    } kinds[] = {{PersistFileKind::Config, "config"},
                 {PersistFileKind::Stats, "stats"},
                 {PersistFileKind::FogPresets, "fog-presets"}};
    // Each state encodes the three files first and then runs fill(), so the empty files are
    // written before any fill() and the filled ones after one call.
    for (const char* state : {"empty", "filled"})
    {
        for (const auto& k : kinds)
        {
            const std::string bytes = EncodePersistFile(context, k.kind);
            Save("persist_files", std::string(k.name) + "-" + state, bytes.data(), bytes.size());
        }
        host->RunFunction("void fill()");
    }

    // The same scripts' bytecode behind member names, with no classes and with two.
    const PersistedMemberNames namesCases[] = {
        {}, {{"Config", {"keys", "name", "volume"}}, {"Preset", {"colour", "layers", "name", "offset"}}}};
    for (size_t i = 0; i < std::size(namesCases); ++i)
    {
        // The cache is written to a file named cache in the working folder and then read back. The
        // seed name counts the classes, giving classes-0 and classes-2.
        if (SaveByteCodeCache("cache", namesCases[i], host->GetModule()))
        {
            std::ifstream in("cache", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Save("bytecode_cache", "classes-" + std::to_string(namesCases[i].size()), bytes.data(),
                 bytes.size());
        }
    }
    // The host is released while still inside scratch, before the working folder changes back and
    // scratch is removed.
    host.reset();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);
}
} // namespace

int main(int argc, char** argv)
{
    // root is made absolute because later writers change the working folder, which would leave a
    // relative root pointing somewhere else.
    root = std::filesystem::absolute(argc > 1 ? argv[1] : "fuzz/corpus");
    WritePngSeeds();
    WriteSpriteSetSeeds();
    WriteFontMetadataSeeds();
    WriteSoundSeeds();
    WriteTranslatorSeeds();
    WriteProtocolUrlSeeds();
    WriteServiceReplySeeds();
    WriteLevelSegmentSeeds();
    WriteLevelSeeds();
    WriteReplaySeeds();
    WriteParticleSeeds();
    WritePersistSeeds();
    return 0;
}
