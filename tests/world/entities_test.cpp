/*
 * Tests how a scene keeps its entities and props: the scene's own list, the queue that
 * process_pending empties, each entity's segment, the uid map, and the prepared lists that the
 * step and draw passes read. Most tests build on the EntityWorld fixture and place entities by
 * position, using segments 768 units wide as the positions here assume. They drive the scene
 * through add_entity_streaming, update and process_pending, and the order of those calls decides
 * what each list holds. EntityLists replays short step strings against a table of expected
 * outcomes and clears both of its scenes after every row. The last tests go through the script
 * declarations and check that releasing the scene frees every entity.
 */
#include "tests/world/entity_test_world.h"
#include "world/level_control/level_control.h"

#include "world/props/prop.h"

#include <algorithm>
#include <sstream>

namespace
{
using State = qo_entity::State;

// Entity 0 lies in segment (0, 0), entity 1 in (1, 0), entity 2 far outside the resident window.
struct Sequence
{
    // Step string in the small language that Run reads.
    const char* steps;
    // Expected size of the scene's Entities() list after the steps.
    size_t listed;
    // Expected queue, as indices into entities_, in the order PendingEntities() gives them.
    std::vector<int> pending;
    // Expected GetState() of entities 0 to 2, written as raw numbers.
    std::vector<uint32_t> states;
    // Whether each entity should have a segment and appear exactly once in that segment's list.
    std::vector<bool> inSegment;
};

// Fixture with three entities at fixed spots and a second scene, so rows can move an entity from
// one scene to the other.
class EntityLists : public EntityWorld
{
protected:
    // Steps: a add_entity(e, 0), r remove_entity, s add_entity_streaming(e, false), o add_entity on
    // another scene, each followed by the entity's number; p process_pending.
    void Run(const char* steps)
    {
        std::istringstream words(steps);
        std::string word;
        while (words >> word)
        {
            // The digit after the letter picks the entity, so only entities 0 to 9 can be named;
            // 'p' has no digit and gets nullptr.
            qo_entity* e = word.size() > 1 ? entities_[size_t(word[1] - '0')] : nullptr;
            switch (word[0])
            {
            case 'a':
                scene_->add_entity(e, 0);
                break;
            case 'r':
                scene_->remove_entity(e);
                break;
            case 's':
                scene_->add_entity_streaming(e, false);
                break;
            case 'o':
                other_->add_entity(e, 0);
                break;
            case 'p':
                scene_->process_pending();
                break;
            default:
                // FAIL returns from Run on an unknown letter, so the rest of that row's steps are
                // skipped.
                FAIL() << word;
            }
        }
    }

    void SetUp() override
    {
        EntityWorld::SetUp();
        // x 100 lies in segment 0, x 900 in segment 1 (900 / 768 rounds down to 1), and x 40000
        // lies far from both.
        entities_ = {Make(100, 100), Make(900, 100), Make(40000, 0)};
        qo_scene::Services services;
        services.engine = script_.engine();
        // Built on the same script engine as the fixture's scene; the test holds this reference
        // until TearDown.
        other_ = new qo_scene(services, 21, 25, "");
    }

    void TearDown() override
    {
        // Released before the base teardown, which releases scene_ and runs a full collection, so
        // nothing of the second scene is still held at that point.
        other_->Release();
        EntityWorld::TearDown();
    }

    std::vector<qo_entity*> entities_;
    qo_scene* other_ = nullptr;
};

TEST_F(EntityLists, AddRemoveAndStreamSequences)
{
    // In "s0 s1 s2 p", entity 2 stays listed with no segment, keeps state 2 and leaves the queue,
    // because no resident segment takes x 40000. In "s0 p r0", the queued removal leaves entity 0
    // in its segment until the next 'p'.
    const Sequence cases[] = {
        {"a0 a0", 1, {}, {0, 0, 0}, {false, false, false}},
        {"a0 r0", 0, {0}, {3, 0, 0}, {false, false, false}},
        {"a0 r0 p", 0, {}, {0, 0, 0}, {false, false, false}},
        {"s0", 1, {0}, {2, 0, 0}, {false, false, false}},
        {"s0 s1 s2 p", 3, {}, {1, 1, 2}, {true, true, false}},
        {"s0 p r0", 0, {0}, {3, 0, 0}, {true, false, false}},
        {"s0 p r0 p", 0, {}, {0, 0, 0}, {false, false, false}},
        // Streaming an entity of the scene again lists and queues it once, and it stays in one segment.
        {"s0 s0", 1, {0}, {2, 0, 0}, {false, false, false}},
        {"s0 p s0 p", 1, {}, {1, 0, 0}, {true, false, false}},
        {"a0 s0 p", 1, {}, {1, 0, 0}, {true, false, false}},
        // Another scene's add_entity takes the entity out of this one.
        {"a0 o0", 0, {0}, {3, 0, 0}, {false, false, false}},
        {"s0 p o0 p", 0, {}, {0, 0, 0}, {false, false, false}},
        {"r0 r1 p", 0, {}, {0, 0, 0}, {false, false, false}},
    };
    for (const Sequence& c : cases)
    {
        SCOPED_TRACE(c.steps);
        Run(c.steps);
        EXPECT_EQ(scene_->Entities().size(), c.listed);
        std::vector<int> pending;
        for (qo_entity* e : scene_->PendingEntities())
        {
            // find gives the entity's index in entities_, or 3 for an entity not among them, so
            // any stranger in the queue fails the comparison.
            pending.push_back(int(std::find(entities_.begin(), entities_.end(), e) - entities_.begin()));
        }
        EXPECT_EQ(pending, c.pending);
        for (size_t i = 0; i < entities_.size(); ++i)
        {
            qo_entity* e = entities_[i];
            EXPECT_EQ(e->GetState(), c.states[i]) << "entity " << i;
            // Requiring a count of exactly one also catches a segment that lists the entity twice.
            const bool listedInSegment =
                e->segment != nullptr &&
                std::count(e->segment->Entities().begin(), e->segment->Entities().end(), e) == 1;
            EXPECT_EQ(listedInSegment, bool(c.inSegment[i])) << "entity " << i;
            // This catches a pointer that is still set when the expected answer is no; the count
            // above would then read false and pass.
            EXPECT_EQ(e->segment != nullptr, bool(c.inSegment[i])) << "entity " << i;
        }
        // Back to an empty scene for the next row.
        for (qo_entity* e : entities_)
        {
            // Removing from both scenes also covers entities a scene does not hold, which "r0 r1
            // p" shows to leave everything at zero.
            scene_->remove_entity(e);
            other_->remove_entity(e);
        }
        scene_->process_pending();
        other_->process_pending();
        // ASSERT stops the loop at the first row that leaves something behind, so later rows don't
        // fail because of its leftovers.
        ASSERT_TRUE(scene_->Entities().empty());
        ASSERT_EQ(Segment(0, 0)->Entities().size(), 0u);
    }
}

TEST_F(EntityLists, PersistentStreamingGivesUidsAndMapsThem)
{
    // This scene hands out persistent uids from 11, and each persistent add takes the next one.
    scene_->add_entity_streaming(entities_[0], true);
    scene_->add_entity_streaming(entities_[1], true);
    EXPECT_EQ(entities_[0]->get_uid(), 11u);
    EXPECT_EQ(entities_[1]->get_uid(), 12u);
    EXPECT_EQ(scene_->nextEntityUid, 13u);
    EXPECT_EQ(entities_[2]->get_uid(), 0u);

    qo_entity* fifty = Make(200, 100);
    fifty->uid = 50;
    scene_->add_entity_streaming(fifty, true);
    // An entity that arrives with uid 50 keeps it and moves nextEntityUid past it to 51, so later
    // uids can't collide with it.
    EXPECT_EQ(scene_->nextEntityUid, 51u);
    // Entity 2 lies outside the resident window yet still gets a uid.
    scene_->add_entity_streaming(entities_[2], true);
    EXPECT_EQ(entities_[2]->get_uid(), 51u);
    // A non-persistent entity gets no uid and no map entry.
    qo_entity* plain = Make(300, 100);
    scene_->add_entity_streaming(plain, false);
    EXPECT_EQ(plain->get_uid(), 0u);
    // Entities 0, 1 and 2 plus fifty are mapped; plain is not.
    EXPECT_EQ(scene_->EntitiesByUid().size(), 4u);

    // The object comes back with a reference that the caller releases; an unknown uid gives
    // nullptr.
    AngelScript::asIScriptObject* found = scene_->get_entity_by_uid(50);
    EXPECT_EQ(found, fifty->Object());
    found->Release();
    EXPECT_EQ(scene_->get_entity_by_uid(99), nullptr);
}

TEST_F(EntityLists, ADuplicateUidIsReportedAndTheNewEntityTakesIt)
{
    qo_entity* first = Make(100, 100);
    qo_entity* second = Make(120, 100);
    first->uid = second->uid = 50;
    scene_->add_entity_streaming(first, true);
    // Only the error text is captured; the add itself still goes ahead.
    testing::internal::CaptureStderr();
    scene_->add_entity_streaming(second, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:\n Entity with uid 50 already exists!\n");
    AngelScript::asIScriptObject* found = scene_->get_entity_by_uid(50);
    EXPECT_EQ(found, second->Object());
    found->Release();

    // Removing the entity that lost the uid leaves the other's entry alone.
    scene_->remove_entity(first);
    found = scene_->get_entity_by_uid(50);
    EXPECT_EQ(found, second->Object());
    found->Release();
    scene_->remove_entity(second);
    // Removing the entity that holds the entry empties it.
    EXPECT_EQ(scene_->get_entity_by_uid(50), nullptr);
}

TEST_F(EntityLists, TheEntityListHoldsAtMost4096AddedEntities)
{
    // Runs the fixture's script fill(scene, count, streamed); an empty string back means it ran
    // without error.
    const auto fill = [&](int count, bool streamed)
    {
        return script_.Run("void fill(qo_scene@, int, bool)",
                           [&](AngelScript::asIScriptContext* context)
                           {
                               scene_->AddRef();
                               context->SetArgObject(0, scene_);
                               context->SetArgDWord(1, uint32_t(count));
                               context->SetArgByte(2, streamed ? 1 : 0);
                               scene_->Release();
                           });
    };
    // 4097 plain adds leave 4096 in the list: the one past the bound is not listed.
    ASSERT_EQ(fill(4097, false), "");
    EXPECT_EQ(scene_->Entities().size(), 4096u);
    // Streaming adds past the bound, but the prepared list never grows past it.
    ASSERT_EQ(fill(10, true), "");
    // 4096 plain adds plus 10 streamed ones make 4106.
    EXPECT_EQ(scene_->Entities().size(), 4106u);
    scene_->process_pending();
    // prepare_all still stops at 4096, so index 4095 is the last entry and index 4096 gives
    // nullptr.
    EXPECT_EQ(scene_->prepare_all(), 4096);
    AngelScript::asIScriptObject* last = scene_->get_prepared_element(4095);
    ASSERT_NE(last, nullptr);
    last->Release();
    EXPECT_EQ(scene_->get_prepared_element(4096), nullptr);
}

TEST_F(EntityWorld, PreparedListsPickTheirEntities)
{
    qo_entity* listed = Make(100, 100);
    qo_entity* unlisted = Make(100, 100);
    qo_entity* streamed = Make(200, 200);
    qo_entity* far = Make(13 * 768 + 100, 100); // on the border ring: outside the 8 x 8 around the camera
    scene_->add_entity(listed, 0);
    scene_->add_entity(unlisted, 1);
    scene_->add_entity_streaming(streamed, true);
    scene_->add_entity_streaming(far, true);

    // The first call reports 2 and a second call right after reports 0, so what it gathers is
    // counted only once.
    EXPECT_EQ(scene_->prepare_step_initialise(), 2);
    EXPECT_EQ(scene_->prepare_step_initialise(), 0);
    scene_->process_pending();
    ASSERT_EQ(streamed->GetState(), State::kInSegment);

    const auto prepared = [&]
    {
        std::vector<AngelScript::asIScriptObject*> objects;
        // Reads elements until the first nullptr; each object's reference is dropped at once, and
        // only the pointer is kept for comparison.
        for (int32_t i = 0;; ++i)
        {
            AngelScript::asIScriptObject* object = scene_->get_prepared_element(i);
            if (object == nullptr)
                break;
            objects.push_back(object);
            object->Release();
        }
        return objects;
    };
    using Objects = std::vector<AngelScript::asIScriptObject*>;
    // The streamed entities are in the scene's list and in their segments: prepare_all lists them twice.
    EXPECT_EQ(scene_->prepare_all(), 6);
    // Scene-list order comes first (listed, unlisted, streamed, far), then the segment entries of
    // streamed and far: 4 + 2 = 6.
    EXPECT_EQ(prepared(), (Objects{listed->Object(), unlisted->Object(), streamed->Object(), far->Object(),
                                   streamed->Object(), far->Object()}));
    // Only listed and streamed are stepped: unlisted was added with 1 instead of 0, and far lies
    // outside the window around the camera.
    EXPECT_EQ(scene_->prepare_step(), 2);
    EXPECT_EQ(prepared(), (Objects{listed->Object(), streamed->Object()}));
    EXPECT_EQ(scene_->prepare_draw(), 2);

    // Past the grown square of its segment, before the segment update moves it on: not stepped, still drawn.
    X(streamed) = 790;
    EXPECT_EQ(scene_->prepare_step(), 1);
    EXPECT_EQ(scene_->prepare_draw(), 2);
    // Indices below zero or past the last prepared entry give nullptr.
    EXPECT_EQ(scene_->get_prepared_element(-1), nullptr);
    EXPECT_EQ(scene_->get_prepared_element(2), nullptr);

    scene_->remove_entity(far);
    // Removing far puts it on the stream-out list, and it is then the only prepared entry.
    EXPECT_EQ(scene_->prepare_step_stream_out(), 1);
    EXPECT_EQ(prepared(), Objects{far->Object()});
}

TEST_F(EntityWorld, EntitiesFollowTheirPositionBetweenSegments)
{
    // x -10 lies in segment -1: positions round down, not toward zero.
    qo_entity* e = Make(-10, 5);
    scene_->add_entity_streaming(e, true);
    scene_->process_pending();
    EXPECT_EQ(e->segment, Segment(-1, 0));

    X(e) = 100;
    scene_->update();
    EXPECT_EQ(e->segment, Segment(0, 0));
    X(e) = 780; // in segment 1's square, but within 16 units of segment 0's
    scene_->update();
    EXPECT_EQ(e->segment, Segment(0, 0));
    X(e) = 784; // segment 0 keeps it up to 16 units past its edge
    scene_->update();
    EXPECT_EQ(e->segment, Segment(0, 0));
    // 785 is one past 768 + 16, so the entity moves and segment 0's list is left empty.
    X(e) = 785;
    scene_->update();
    EXPECT_EQ(e->segment, Segment(1, 0));
    EXPECT_EQ(Segment(0, 0)->Entities().size(), 0u);
}

TEST_F(EntityWorld, TheBorderRingDropsOnlyNonPersistentEntities)
{
    // 13 * 768 + 100 = 10084 falls in segment 13, the border ring; inside, at 12 * 768 + 100 =
    // 9316, falls in segment 12.
    const float border = 13 * 768 + 100;
    qo_entity* kept = Make(border, 100);
    qo_entity* dropped = Make(border, 200);
    qo_entity* inside = Make(12 * 768 + 100, 100);
    scene_->add_entity_streaming(kept, true);
    scene_->add_entity_streaming(dropped, false);
    scene_->add_entity_streaming(inside, false);
    scene_->process_pending();
    // The update only marks the non-persistent border entity kPendingRemove; the next
    // process_pending takes it out.
    scene_->update();
    EXPECT_EQ(kept->GetState(), State::kInSegment);
    EXPECT_EQ(inside->GetState(), State::kInSegment);
    EXPECT_EQ(dropped->GetState(), State::kPendingRemove);
    scene_->process_pending();
    EXPECT_EQ(dropped->segment, nullptr);
    // Only kept and inside remain.
    EXPECT_EQ(scene_->Entities().size(), 2u);
}

TEST_F(EntityWorld, ASegmentLeavingTheWindowTakesItsEntitiesOutOfTheScene)
{
    qo_entity* e = Make(100, 100);
    scene_->add_entity_streaming(e, false);
    scene_->process_pending();
    // A camera at x 76800, 100 segments along, moves the resident window off segment 0, so the
    // update hands that segment's entities to stream-out.
    scene_->set_camera(camera{100.0f * 768, 0.0f, 1.0f, 0.0f});
    scene_->update();
    EXPECT_EQ(scene_->prepare_step_stream_out(), 1);
    scene_->process_pending();
    EXPECT_EQ(e->GetState(), State::kFree);
    EXPECT_EQ(e->segment, nullptr);
    EXPECT_TRUE(scene_->Entities().empty());
    EXPECT_TRUE(scene_->PendingEntities().empty());
}

TEST_F(EntityWorld, ReplacingTheWorldDropsEntitiesStillWaitingForTheirSegment)
{
    // As a freshly loaded level leaves them: handed over by their segments, not yet placed. Whatever the
    // world is replaced with, they must not turn up in it at the next pending step.
    const std::vector<std::pair<const char*, void (*)(qo_scene&)>> replacements = {
        {"reload", [](qo_scene& scene) { ReloadLevel(scene); }},
        {"save game", [](qo_scene& scene) { LoadSaveGameInto(scene, "no_such_save"); }},
        {"checkpoint", [](qo_scene& scene) { LoadCheckpoint(scene); }},
        {"backup", [](qo_scene& scene) { LoadBackup(scene); }},
    };
    for (const auto& [what, replace] : replacements)
    {
        SCOPED_TRACE(what);
        qo_entity* persistent = Make(100, 100);
        qo_entity* plain = Make(200, 100);
        qo_entity* kept = Make(300, 100);
        scene_->add_entity_streaming(persistent, true);
        scene_->add_entity_streaming(plain, false);
        scene_->add_entity(kept, 0);
        // Anything the replacements print is captured and not checked.
        testing::internal::CaptureStderr();
        replace(*scene_);
        // update and process_pending run after the replacement, as the next frame would; this is
        // the point where the queued entities would otherwise be placed.
        scene_->update();
        scene_->process_pending();
        testing::internal::GetCapturedStderr();
        for (qo_entity* dropped : {persistent, plain})
        {
            EXPECT_EQ(dropped->segment, nullptr);
            EXPECT_EQ(std::count(scene_->Entities().begin(), scene_->Entities().end(), dropped), 0);
        }
        // The uid map ends up empty as well, although persistent was given a uid when it was
        // added.
        EXPECT_TRUE(scene_->EntitiesByUid().empty());
        EXPECT_TRUE(scene_->PendingEntities().empty());
        // An entity the scripts keep in the scene's own list is no part of the world.
        EXPECT_EQ(std::count(scene_->Entities().begin(), scene_->Entities().end(), kept), 1);
        // Taken out so the next replacement starts without it.
        scene_->remove_entity(kept);
        scene_->process_pending();
    }
}

TEST_F(EntityWorld, PropsAreStoredOnceWhereTheyLie)
{
    qo_prop* prop = new qo_prop;
    prop->layer_group = 19;
    prop->x = 100;
    prop->y = 100;
    // The first add gives id 111 and stores the prop in segment (0, 0); a second add at the same
    // spot changes neither.
    scene_->add_prop(prop);
    EXPECT_EQ(prop->id, 111u);
    scene_->add_prop(prop);
    EXPECT_EQ(prop->id, 111u);
    EXPECT_EQ(Segment(0, 0)->Props().size(), 1u);
    // One reference is the test's, the other the segment's.
    EXPECT_EQ(prop->RefCount(), 2u);

    // Added again after moving: it moves with its home.
    prop->x = 900;
    scene_->add_prop(prop);
    EXPECT_EQ(Segment(0, 0)->Props().size(), 0u);
    EXPECT_EQ(Segment(1, 0)->Props().size(), 1u);
    EXPECT_EQ(prop->home_x, 1);

    qo_prop* backdrop = new qo_prop;
    backdrop->id = 5;
    backdrop->layer_group = 2;
    backdrop->x = -100;
    // A prop that comes with an id keeps it, and group 2 stores it in block data instead of a
    // segment.
    scene_->add_prop(backdrop);
    EXPECT_EQ(backdrop->id, 5u);
    SegmentData* block = scene_->Segments()->FindBlockData(-100, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Props().size(), 1u);
    EXPECT_EQ(backdrop->home_x, -1);
    // Its group changed since: adding it again still takes it out of the block.
    backdrop->layer_group = 19;
    scene_->add_prop(backdrop);
    EXPECT_EQ(block->Props().size(), 0u);
    EXPECT_EQ(Segment(-1, 0)->Props().size(), 1u);
    backdrop->layer_group = 2;
    scene_->add_prop(backdrop);
    EXPECT_EQ(block->Props().size(), 1u);
    EXPECT_EQ(Segment(-1, 0)->Props().size(), 0u);

    // Nowhere to store it: it only gets its id.
    qo_prop* away = new qo_prop;
    away->layer_group = 19;
    away->x = 40000;
    scene_->add_prop(away);
    // Ids still count on from 111, since the prop that brought its own id 5 took none.
    EXPECT_EQ(away->id, 112u);
    // A reference count of 1 means no segment or block holds it.
    EXPECT_EQ(away->RefCount(), 1u);

    scene_->remove_prop(prop);
    scene_->remove_prop(backdrop);
    scene_->remove_prop(away);
    EXPECT_EQ(Segment(1, 0)->Props().size(), 0u);
    EXPECT_EQ(block->Props().size(), 0u);
    // remove_prop gives back the stored reference, leaving only the test's.
    EXPECT_EQ(prop->RefCount(), 1u);
    EXPECT_EQ(backdrop->RefCount(), 1u);
    for (qo_prop* p : {prop, backdrop, away})
    {
        // Drops the test's reference, the last one left.
        p->Release();
    }
}

TEST_F(EntityWorld, ReleasingTheSceneLeavesNoEntityAlive)
{
    // Entities in every list and segment, held by scripts that also hold the scene: one large cycle.
    ASSERT_TRUE(script_.Compile(
        kThingSource +
        EntityClass("holder", "    qo_scene@ scene;", "qo_scene@ s", "@scene = s; x = 100; y = 100;") +
        R"(
        void populate(qo_scene@ s)
        {
            s.update();
            holder a(s); s.add_entity(a.self, 0);
            holder b(s); s.add_entity_streaming(b.self, true);
            holder c(s); s.add_entity_streaming(c.self, true);
            s.process_pending();
            holder d(s); s.add_entity_streaming(d.self, false);
            holder e(s); s.add_entity(e.self, 1); s.remove_entity(e.self);
            s.prepare_all();
        }
    )")) << script_.messages();
    // populate runs with scene_; each holder keeps a handle to the scene while the scene holds the
    // holder.
    ASSERT_EQ(script_.Run("void populate(qo_scene@)",
                          [&](AngelScript::asIScriptContext* context)
                          {
                              scene_->AddRef();
                              context->SetArgObject(0, scene_);
                              scene_->Release();
                          }),
              "");
    // a, b, c and d stay listed, while e is off the list but queued along with d; only the
    // persistent b and c are mapped and sit in segment (0, 0).
    EXPECT_EQ(scene_->Entities().size(), 4u);
    EXPECT_EQ(scene_->PendingEntities().size(), 2u);
    EXPECT_EQ(scene_->EntitiesByUid().size(), 2u);
    EXPECT_EQ(Segment(0, 0)->Entities().size(), 2u);
    // TearDown releases the scene and runs a full collection: nothing may survive it.
}

TEST(EntityFactory, RefusesClassesOfTheWrongShape)
{
    struct Case
    {
        const char* members;
        const char* outcome;
    };
    // Four properties are enough; when more follow, the fifth to ninth must be numbers or bools,
    // and a handle counts as neither.
    const Case cases[] = {
        {"qo_entity@ self; int s; float x; float y; float r; int l; int a; int b; bool f;", "made"},
        {"qo_entity@ self; int s; float x; float y;", "made"},
        {"qo_entity@ self; int s; double x; double y; float r; int l; int a; int b; bool f;",
         "exception: An entity class must declare float x and y as its third and fourth properties"},
        {"qo_entity@ self; int s; float x;",
         "exception: An entity class must declare float x and y as its third and fourth properties"},
        {"int s; qo_entity@ self; float x; float y;",
         "exception: An entity class must hold its qo_entity@ in its first property"},
        {"qo_entity@ self; int s; float x; float y; float r; int l; int a; int b; string f;",
         "exception: An entity class's fifth to ninth properties must be numbers or bools"},
        {"qo_entity@ self; int s; float x; float y; qo_entity@ r;",
         "exception: An entity class's fifth to ninth properties must be numbers or bools"},
    };
    for (const Case& c : cases)
    {
        // A fresh engine for each row; the full collection at the end of the row clears what the
        // script left.
        ScriptTestEngine script(RegisterWorld);
        // Text runs test() and returns its string, or "exception: " followed by the message when
        // the qo_entity constructor refuses the class.
        EXPECT_EQ(script.Text(std::string("class shape : entity_base { ") + c.members +
                              " shape() { @self = qo_entity(this); } }\n"
                              "string test() { shape s; return s.self is null ? \"null\" : \"made\"; }"),
                  c.outcome)
            << c.members;
        script.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    }
}

TEST(EntityScripts, EntitiesAndPropsThroughTheDeclarations)
{
    ScriptTestEngine script(RegisterWorld);
    // Expected: uid 11, get_index -1 and one stepped entity; the prop's fields read back as set,
    // with scale_y at 1 and prop_set 2 through set_prop_set; after removal prepare_all gives 0.
    EXPECT_EQ(script.Text(std::string(kThingSource) + R"(
        string test()
        {
            qo_scene@ s = qo_scene(21, 25, "level");
            s.update();
            thing a(100, 100);
            a.self.set_stream_persist(true);
            s.add_entity_streaming(a.self, true);
            s.process_pending();
            string r = a.self.uid + " " + a.self.get_index() + " " + s.prepare_step() + " ";
            thing@ back = cast<thing>(s.get_prepared_element(0));
            r += (back is a ? "same" : "other") + " " + (s.get_entity_by_uid(11) is a ? "found" : "lost");
            qo_prop p;
            p.x = 300; p.y = 40; p.rotation = -90; p.scale_x = -1; p.layer_group = 19; p.set_prop_set(2);
            p.prop_group = 3; p.prop_index = 4; p.palette = 5; p.layer_sub = 6;
            s.add_prop(p);
            r += " / " + p.x + " " + p.get_y() + " " + p.rotation + " " + p.scale_x + " " + p.scale_y + " "
               + p.prop_set + " " + p.prop_group + " " + p.prop_index + " " + p.palette + " " + p.layer_group
               + " " + p.layer_sub;
            s.remove_prop(p);
            s.remove_entity(a.self);
            s.process_pending();
            return r + " / " + s.prepare_all();
        }
    )"),
              "11 -1 1 same found / 300 40 -90 -1 1 2 3 4 5 19 6 / 0");
    // Collects what the script left before the engine goes out of scope.
    script.engine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
}
} // namespace
