/*
 * Tests the particle engine's two data files, the particle type file and the global emitter file,
 * written from hand-built byte strings into the fixture's folder at kParticlePath and
 * kEmitterPath. Loads are checked field by field and saves byte for byte against those same
 * strings. Reloads are checked for what they do to types, emitters and placed slots already in
 * use. Bad or oversized input is judged by the exact log text it produces and by the engine, or
 * the file on disk, being left as it was.
 */
#include "world/particles/particle_engine.h"

#include "tests/world/hex.h"
#include "tests/world/particle_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Written by hand from the format; fixed point is a sign bit, 15 bits of whole number and 16 bits of
// fraction in 32768ths, 6-bit names ('_' 36, 'a' 37).
//
// Version 11111 (no wind_scale_add): type 7, loop_animation 1, flip_x 0, flip_y 1, collision_tile 0,
// emitters 1, 2, 3, then life 2, life_add 0.5, frame 1, 0, frame_speed 10, 0, rotation 90, 0, 0, 0,
// scale 1, 0, eight zeros, x_friction 0.5, y_friction 0.25, wind_scale 3, gravity 4, direction 180,
// and the sprites "spark" and "nothing".
const std::string kParticles11111 =
    FromHex("56 58 5F 50 52 54 67 2B 92 00 00 00 01 00 00 00 07 00 00 00 15 00 00 00 20 00 00 00 30 00 00 00 "
            "40 00 00 00 00 00 00 00 24 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 40 0B 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 62 00 00 00 80 00 00 00 "
            "80 16 00 00 20 00 50 70 D3 A5 FD 1E C8 33 CE B6 F2 0A");

// Version 11112: type 0 with every default, and type 7 as above with wind_scale_add 6 and only "spark".
const std::string kParticles11112 =
    FromHex("56 58 5F 50 52 54 68 2B 0A 01 00 00 02 00 00 00 00 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00 "
            "20 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 E0 01 00 00 80 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 60 66 06 00 30 33 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 20 00 00 00 20 00 00 00 40 01 00 00 40 01 00 00 "
            "00 00 00 00 00 00 00 00 00 00 70 00 00 00 50 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 00 "
            "00 00 40 02 00 00 00 00 00 00 00 14 00 00 00 00 00 00 00 B4 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00 20 06 00 00 00 0C 00 00 00 08 00 00 00 68 "
            "01 00 00 01 00 05 37 5D DA 2F");

// Version 1: "sparks_ground" id 1 and "sparks_roof" id 2 without entries; "sparks_wall" id 3 with type 7
// (density 10, 0, direction 90, 0, speed 5, 2); "pop" id 5, a burst of type 99 (3, 0, 0, 0, 1, 0).
const std::string kEmitters =
    FromHex("56 58 5F 45 4D 54 01 00 81 00 00 00 04 00 00 00 0D 37 5D DA EF 4D AE F6 9C CB 68 00 00 00 00 00 "
            "80 85 9B 2E ED F7 26 ED 79 56 05 00 00 00 00 00 2C DC 74 69 BF 37 B9 97 30 3C 00 00 00 20 00 E0 "
            "00 00 00 80 02 00 00 00 00 00 00 80 16 00 00 00 00 00 00 40 01 00 00 80 00 00 00 60 80 9E E9 02 "
            "00 00 80 01 00 63 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 "
            "00");

// Only "pop".
const std::string kEmittersPop =
    FromHex("56 58 5F 45 4D 54 01 00 36 00 00 00 01 00 00 00 03 F4 4C 17 00 00 00 0C 00 18 03 00 00 30 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00 00");

// Type and Emitter look objects up by id and by name and adopt the reference the engine returns.
// Saved reads a file back from the test folder.
class ParticleFilesTest : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        engine = MakeEngine();
    }

    void WriteParticles(const std::string& bytes) { dir.Write(qo_particle_engine::kParticlePath, bytes); }
    void WriteEmitters(const std::string& bytes) { dir.Write(qo_particle_engine::kEmitterPath, bytes); }
    std::string Saved(const char* path) { return TempDir::Read(dir / path); }
    ScriptRef<qo_particle_type> Type(uint32_t id)
    {
        return ScriptRef<qo_particle_type>::Adopt(engine->get_particle_type(id));
    }
    ScriptRef<qo_global_emitter> Emitter(const std::string& name)
    {
        return ScriptRef<qo_global_emitter>::Adopt(engine->get_global_emitter_name(name));
    }

    ScriptRef<qo_particle_engine> engine;
};

TEST_F(ParticleFilesTest, OldParticleFileKeepsTheDefaultWindSpreadAndDropsUnknownSprites)
{
    WriteParticles(kParticles11111);
    // The empty log shows the unknown sprite "nothing" is dropped silently. Two types means the
    // default type 0 plus type 7.
    EXPECT_EQ(CapturedLog([&] { engine->load_particles(); }), "");
    ASSERT_EQ(engine->get_type_count(), 2u);
    auto type = Type(7);
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->loop_animation);
    EXPECT_FALSE(type->flip_x);
    EXPECT_TRUE(type->flip_y);
    EXPECT_FALSE(type->collision_tile);
    EXPECT_EQ(type->tile_emitter, 1u);
    EXPECT_EQ(type->hitable_emitter, 2u);
    EXPECT_EQ(type->hitbox_emitter, 3u);
    EXPECT_EQ(type->life, 2.0f);
    EXPECT_EQ(type->life_add, 0.5f);
    EXPECT_EQ(type->frame, 1.0f);
    EXPECT_EQ(type->frame_speed, 10.0f);
    EXPECT_EQ(type->rotation, 90.0f);
    EXPECT_EQ(type->scale, 1.0f);
    EXPECT_EQ(type->x_friction, 0.5f);
    EXPECT_EQ(type->y_friction, 0.25f);
    EXPECT_EQ(type->wind_scale, 3.0f);
    // Version 11111 carries no wind_scale_add, so the type keeps the 10 it has without one.
    EXPECT_EQ(type->wind_scale_add, 10.0f);
    EXPECT_EQ(type->gravity, 4.0f);
    EXPECT_EQ(type->gravity_direction, 180.0f);
    ASSERT_EQ(type->get_sprite_count(), 1u);
    EXPECT_EQ(type->get_sprite_name_at(0), "spark");
}

TEST_F(ParticleFilesTest, ParticleFileRoundTripsByteForByte)
{
    WriteParticles(kParticles11112);
    engine->load_particles();
    EXPECT_EQ(Type(7)->wind_scale_add, 6.0f);
    // The old file is removed first, so a byte match shows save_particles wrote the whole file
    // itself.
    fs::remove(dir / qo_particle_engine::kParticlePath);
    engine->save_particles();
    EXPECT_EQ(Saved(qo_particle_engine::kParticlePath), kParticles11112);

    // Values that are no whole 32768ths come back within one.
    auto type = Type(7);
    type->scale_add = 0.123456f;
    type->gravity = -7.77f;
    engine->save_particles();
    // A second engine reads the file the first just saved in the same folder. Each value comes
    // back within one 32768th, the step of the format's fraction.
    auto other = MakeEngine();
    other->load_particles();
    auto reloaded = ScriptRef<qo_particle_type>::Adopt(other->get_particle_type(7));
    EXPECT_NEAR(reloaded->scale_add, 0.123456f, 1.0f / 32768.0f);
    EXPECT_NEAR(reloaded->gravity, -7.77f, 1.0f / 32768.0f);
}

TEST_F(ParticleFilesTest, LoadingReplacesTypesOfTheSameIdAndKeepsTheOthers)
{
    // Neither explicit id moves the id counter, as the last check shows with a new type numbered
    // 1.
    auto kept = ScriptRef<qo_particle_type>::Adopt(engine->add_particle_type_id(40));
    auto replaced = ScriptRef<qo_particle_type>::Adopt(engine->add_particle_type_id(7));
    replaced->life = 99.0f;
    // An emitter entry holds its type, so replacing the type in the map leaves the entry whole.
    auto emitter = PlainEmitter(*engine, "uses7", *replaced, 1.0f, false);
    WriteParticles(kParticles11112);
    engine->load_particles();
    // Three types remain: 0 and 7 from the file, each replacing the map's object of that id, and
    // 40, which the file lacks and so stays the same object.
    EXPECT_EQ(engine->get_type_count(), 3u);
    EXPECT_NE(Type(7).get(), replaced.get());
    EXPECT_EQ(Type(40).get(), kept.get());
    // The entry still points at the replaced object with its life of 99.
    EXPECT_EQ(emitter->entries[0].type.get(), replaced.get());
    EXPECT_EQ(replaced->life, 99.0f);
    // Loading does not move the counter: the next new type is 1.
    EXPECT_EQ(ScriptRef<qo_particle_type>::Adopt(engine->add_particle_type())->id, 1u);
}

TEST_F(ParticleFilesTest, EmitterFileRoundTripsAndGivesOnlyTheSparksTheirSound)
{
    // Types are loaded first so emitter entries can find type 7 by id. An id with no loaded type,
    // like 99 below, is left unresolved.
    WriteParticles(kParticles11112);
    engine->load_particles();
    WriteEmitters(kEmitters);
    EXPECT_EQ(CapturedLog([&] { engine->load_emitters(); }), "");
    ASSERT_EQ(engine->get_global_count(), 4u);
    auto wall = Emitter("sparks_wall");
    EXPECT_EQ(wall->id, 3u);
    EXPECT_FALSE(wall->burst);
    ASSERT_EQ(wall->get_emitter_count(), 1u);
    EXPECT_EQ(wall->entries[0].type.get(), Type(7).get());
    EXPECT_EQ(wall->entries[0].direction, 90.0f);
    EXPECT_EQ(wall->entries[0].speed_add, 2.0f);
    // The sparks emitters get hasSound, and sparks_wall the sound "sfx_sparks"; pop gets none.
    EXPECT_TRUE(wall->hasSound);
    EXPECT_EQ(wall->soundName, "sfx_sparks");
    EXPECT_TRUE(Emitter("sparks_roof")->hasSound);
    auto pop = Emitter("pop");
    EXPECT_TRUE(pop->burst);
    EXPECT_FALSE(pop->hasSound);
    // Type 99 was never loaded: the entry spawns nothing but keeps its id.
    ASSERT_EQ(pop->get_emitter_count(), 1u);
    EXPECT_FALSE(pop->entries[0].type);
    EXPECT_EQ(pop->entries[0].TypeId(), 99u);

    // Because the unresolved entry kept id 99, saving writes it back and the file matches byte for
    // byte.
    fs::remove(dir / qo_particle_engine::kEmitterPath);
    engine->save_emitters();
    EXPECT_EQ(Saved(qo_particle_engine::kEmitterPath), kEmitters);
}

TEST_F(ParticleFilesTest, PlacedEmittersKeepWorkingWhenTheirKindIsReloaded)
{
    WriteParticles(kParticles11112);
    engine->load_particles();
    WriteEmitters(kEmitters);
    engine->load_emitters();
    auto before = Emitter("sparks_wall");
    qo_particle_emitter* slot = engine->add_emitter(0, 0, 100, 100, 1, 0, int32_t(before->id));
    // Dropping before leaves nothing in the test holding the old emitter apart from the slot.
    before.reset();
    // The reload drops the maps' references to the old emitter and to the types its entries name.
    engine->load_particles();
    engine->load_emitters();
    auto after = Emitter("sparks_wall");
    auto held = ScriptRef<qo_global_emitter>::Adopt(slot->get_global_emitter());
    EXPECT_NE(held.get(), after.get());
    EXPECT_EQ(held->name, "sparks_wall");
    // The old emitter still spawns through its own entries, even though the maps now hold
    // different objects.
    for (int i = 0; i < 5; ++i)
        engine->update(1.0f, vec2{0, 0}, 1000.0f);
    EXPECT_GT(engine->ParticleCount(), 0u);
}

TEST_F(ParticleFilesTest, SparksEmittersExistAfterAnyLoadEvenWhenTheFileLacksThem)
{
    WriteEmitters(kEmittersPop);
    // The file holds only pop, yet the load adds the three sparks emitters, each empty and with a
    // sound, making four globals.
    engine->load_emitters();
    EXPECT_EQ(engine->get_global_count(), 4u);
    for (const char* name : {"sparks_ground", "sparks_roof", "sparks_wall"})
    {
        auto sparks = Emitter(name);
        EXPECT_EQ(sparks->get_emitter_count(), 0u) << name;
        EXPECT_TRUE(sparks->hasSound) << name;
    }
    // Created with the next ids, in that order.
    EXPECT_EQ(Emitter("sparks_ground")->id, 1u);
    EXPECT_EQ(Emitter("sparks_wall")->id, 3u);
}

TEST_F(ParticleFilesTest, BadFilesAreRefusedWholeWithTheirMessage)
{
    // with() overwrites bytes of a good file at an offset, so each case damages one spot and keeps
    // the rest as it was.
    const auto with = [](std::string bytes, size_t at, std::string patch)
    {
        bytes.replace(at, patch.size(), patch);
        return bytes;
    };
    struct Case
    {
        const char* name;
        bool particles; // else emitters
        std::string bytes;
        const char* message;
    };
    // Messages are compared whole, trailing newline included, so any change of wording fails here.
    const Case cases[] = {
        {"particles missing", true, "", "Could not open particle data!\n"},
        {"particles bad magic", true, with(kParticles11112, 0, "VX_PRX"), "Particle data invalid!\n"},
        {"particles too old", true, with(kParticles11112, 6, FromHex("66 2B")),
         "Particle data out of date!.\n"},
        {"particles truncated", true, kParticles11112.substr(0, 200), "Particle data invalid!\n"},
        {"particles cut inside a type", true, with(kParticles11112.substr(0, 200), 8, FromHex("C8 00 00 00")),
         "Particle data invalid!\n"},
        {"particles count beyond the file", true, with(kParticles11112, 12, FromHex("FF FF FF FF")),
         "Particle data invalid!\n"},
        {"particles sprite count beyond the file", true, with(kParticles11112, 259, FromHex("FF FF")),
         "Particle data invalid!\n"},
        {"emitters missing", false, "", "Could not open emitter data!\n"},
        {"emitters bad magic", false, with(kEmitters, 3, "F"), "Emitter data invalid!\n"},
        {"emitters version 2", false, with(kEmitters, 6, FromHex("02")), "Emitter data out of date!.\n"},
        {"emitters truncated", false, kEmitters.substr(0, 100), "Emitter data invalid!\n"},
        {"emitters cut inside an entry", false, with(kEmitters.substr(0, 100), 8, FromHex("64 00 00 00")),
         "Emitter data invalid!\n"},
        {"emitters count beyond the file", false, with(kEmitters, 12, FromHex("00 00 00 10")),
         "Emitter data invalid!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing content/data means a missing-file case finds no file left by the case before.
        fs::remove_all(dir / "content/data");
        if (!c.bytes.empty())
            dir.Write(c.particles ? qo_particle_engine::kParticlePath : qo_particle_engine::kEmitterPath,
                      c.bytes);
        auto fresh = MakeEngine();
        const std::string log =
            CapturedLog([&] { c.particles ? fresh->load_particles() : fresh->load_emitters(); });
        EXPECT_EQ(log, c.message);
        // One type and no globals show a refused file leaves the engine as MakeEngine made it.
        // Nothing read before the fault is kept, and unlike a successful load, no sparks emitters
        // are added.
        EXPECT_EQ(fresh->get_type_count(), 1u);
        EXPECT_EQ(fresh->get_global_count(), 0u);
    }
}

TEST_F(ParticleFilesTest, NamesOutsideTheAlphabetAreSavedFoldedAndReadBackSo)
{
    WriteEmitters(kEmittersPop);
    // An unknown id makes an emitter the engine itself names "no name".
    auto unknown = ScriptRef<qo_global_emitter>::Adopt(engine->get_global_emitter_id(77));
    auto dashed = ScriptRef<qo_global_emitter>::Adopt(engine->add_global_emitter_id("leaf-ground", 78));
    EXPECT_EQ(CapturedLog([&] { engine->save_emitters(); }), "");

    auto fresh = MakeEngine();
    EXPECT_EQ(CapturedLog([&] { fresh->load_emitters(); }), "");
    const struct
    {
        uint32_t id;
        const char* name;
    } cases[] = {{77, "no_name"}, {78, "leafmground"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A missing id would come back as a new "no name".
        auto loaded = ScriptRef<qo_global_emitter>::Adopt(fresh->get_global_emitter_id(c.id));
        EXPECT_EQ(loaded->name, c.name);
    }
}

TEST_F(ParticleFilesTest, WritersRefuseWhatTheirFieldsCannotHold)
{
    // Both files start as the known strings, so a refused save can be told from a completed one by
    // comparing bytes.
    WriteEmitters(kEmitters);
    WriteParticles(kParticles11112);
    // A name longer than its length field fails only the file that holds it.
    auto fresh = MakeEngine();
    // A 300-character name is more than the 255 a name's length field holds. save_emitters logs
    // the name, fails, and leaves kEmitters on disk untouched.
    auto named = ScriptRef<qo_global_emitter>::Adopt(fresh->add_global_emitter_id(std::string(300, 'a'), 9));
    EXPECT_EQ(CapturedLog([&] { fresh->save_emitters(); }),
              "Emitter 9 has a name of 300 characters, more than 255 can be saved: " + std::string(300, 'a') +
                  "\nError writing emitter data!\n");
    EXPECT_EQ(Saved(qo_particle_engine::kEmitterPath), kEmitters);
    // The same engine's particle file still saves, and it differs from kParticles11112 because
    // this engine never loaded that file.
    EXPECT_EQ(CapturedLog([&] { fresh->save_particles(); }), "");
    EXPECT_NE(Saved(qo_particle_engine::kParticlePath), kParticles11112);

    auto crowded = ScriptRef<qo_particle_type>::Adopt(engine->add_particle_type());
    // 70000 copies of one sprite are more than the type's sprite count field can hold.
    crowded->spriteList.assign(70000, manager->FindSpriteSet("pe")->FindSprite("dust")->globalIndex);
    fs::remove(dir / qo_particle_engine::kParticlePath);
    EXPECT_EQ(CapturedLog([&] { engine->save_particles(); }), "Error writing particle data!\n");
    // The file was removed beforehand, so its absence shows a refused save writes nothing at all.
    EXPECT_FALSE(fs::exists(dir / qo_particle_engine::kParticlePath));
}
} // namespace
