/*
 * Runs script snippets against the registered value types and maths globals in a real AngelScript
 * engine. RegisterForTest also adds native echo functions that change every field in a distinct
 * way, so a value passed or returned with its fields misplaced shows up as a wrong number. Each
 * RunTable case wraps its statements in "void test()", builds and runs them, and compares the
 * doubles collected by emit() in order, within 1e-4.
 */
#include "core/value_types_api.h"

#include "core/random.h"
#include "core/value_types.h"
#include "tests/support/script_snippets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AngelScript;

namespace
{

// Global because Emit is registered as a plain cdecl function with no object to hold state;
// RunTable clears it before every case.
std::vector<double> emitted;

void Emit(double value)
{
    emitted.push_back(value);
}

// Natives that take each value type by value and give it back changed in every field, so that a value
// split wrongly across registers or the stack shows up as a wrong field.
vec2 EchoVec2(vec2 v)
{
    return {v.x + 1, v.y * 2};
}
vec3 EchoVec3(vec3 v)
{
    return {v.x + 1, v.y * 2, v.z - 3};
}
vec4 EchoVec4(vec4 v)
{
    return {v.x + 1, v.y * 2, v.z - 3, v.w * 10};
}
matrix2x2 EchoMatrix(matrix2x2 m)
{
    // Reverses the four members, so a script matrix of xx=1, xy=2, yx=3, yy=4 comes back as 4, 3,
    // 2, 1.
    return {m.yy, m.yx, m.xy, m.xx};
}
qo_transform EchoTransform(qo_transform t)
{
    return {{t.position.y, t.position.x}, EchoMatrix(t.matrix)};
}
qo_rectangle EchoRectangle(qo_rectangle r)
{
    return {r.top + 1, r.left + 2, r.bottom + 3, r.right + 4};
}
qo_colour EchoColour(qo_colour c)
{
    // Adds 1 to each byte as long as none wraps: channels a=1, r=2, g=3, b=4 pack to 0x01020304
    // and return as 0x02030405.
    return {c.argb + 0x01010101u};
}
qo_time EchoTime(qo_time t)
{
    return {t.minutes + 1, t.seconds + 2, t.milliseconds + 3};
}
colour_xform EchoXform(colour_xform x)
{
    // The positional order here is colour, old_colour, r, g, b, h, s, l, matching the aggregate
    // initialisers in MakeXform.
    return {x.colour + 1, x.old_colour + 2, x.r + 1, x.g + 2, x.b + 3, x.h + 4, x.s + 5, x.l + 6};
}
colour_xform MakeXform(unsigned colour)
{
    // Returning a colour_xform is registered with the native cdecl convention. Taking one as a
    // parameter instead goes through EchoXformGeneric below.
    return {colour, 5, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
}
// Native by-value parameters of a mixed-member record of more than 16 bytes are refused by the script
// library on x86-64; a generic wrapper is the way to take one.
void EchoXformGeneric(asIScriptGeneric* generic)
{
    colour_xform result = EchoXform(*static_cast<colour_xform*>(generic->GetArgObject(0)));
    generic->SetReturnObject(&result);
}
qo_transform MakeTransform(float f)
{
    // Fills the six floats in order, so make_transform(10) gives position (10, 11), matrix.xx 12
    // and matrix.yy 15.
    return {{f, f + 1}, {f + 2, f + 3, f + 4, f + 5}};
}
// qo_transform is taken through a generic wrapper too, reusing EchoTransform for the arithmetic.
void EchoTransformGeneric(asIScriptGeneric* generic)
{
    qo_transform result = EchoTransform(*static_cast<qo_transform*>(generic->GetArgObject(0)));
    generic->SetReturnObject(&result);
}
camera EchoCamera(camera c)
{
    return {c.x + 1, c.y + 2, c.zoom * 2, c.rotation - 1};
}
vec3 MixArguments(float a, vec2 b, unsigned c, vec3 d, camera e, qo_colour f)
{
    // Mixes floats, an unsigned and records across six argument positions, so a wrong placement of
    // any one shifts a sum. With the table's inputs, x = 1 + 10 + 100 = 111. y = 20 + zoom 2 + the
    // colour's low byte 9 = 31. z = 7 + 300 + rotation 0.5 = 307.5.
    return {a + b.x + d.x, b.y + e.zoom + static_cast<float>(f.argb & 0xFF),
            static_cast<float>(c) + d.z + e.rotation};
}

void RegisterForTest(asIScriptEngine* engine)
{
    // The value types are registered first, because the declarations below name them.
    RegisterValueTypes(engine);
    RegisterGlobalFunctions(engine, MathsGlobals());
    struct Function
    {
        const char* declaration;
        asSFuncPtr function;
    };
    const Function functions[] = {
        {"void emit(double)", asFUNCTION(Emit)},
        {"vec2 echo_vec2(vec2)", asFUNCTION(EchoVec2)},
        {"vec3 echo_vec3(vec3)", asFUNCTION(EchoVec3)},
        {"vec4 echo_vec4(vec4)", asFUNCTION(EchoVec4)},
        {"matrix2x2 echo_matrix(matrix2x2)", asFUNCTION(EchoMatrix)},
        {"qo_transform make_transform(float)", asFUNCTION(MakeTransform)},
        {"qo_rectangle echo_rectangle(qo_rectangle)", asFUNCTION(EchoRectangle)},
        {"qo_colour echo_colour(qo_colour)", asFUNCTION(EchoColour)},
        {"qo_time echo_time(qo_time)", asFUNCTION(EchoTime)},
        {"colour_xform make_xform(uint)", asFUNCTION(MakeXform)},
        {"camera echo_camera(camera)", asFUNCTION(EchoCamera)},
        {"vec3 mix_arguments(float, vec2, uint, vec3, camera, qo_colour)", asFUNCTION(MixArguments)},
    };
    // ASSERT inside this void function ends only RegisterForTest on the first refused declaration.
    // ScriptSnippets then records the engine's messages, which RunTable expects to be empty.
    for (const Function& f : functions)
        ASSERT_GE(engine->RegisterGlobalFunction(f.declaration, f.function, asCALL_CDECL), 0)
            << f.declaration;
    // These two use asCALL_GENERIC, so the engine passes an asIScriptGeneric instead of the raw
    // arguments.
    ASSERT_GE(engine->RegisterGlobalFunction("qo_transform echo_transform(qo_transform)",
                                             asFUNCTION(EchoTransformGeneric), asCALL_GENERIC),
              0);
    ASSERT_GE(engine->RegisterGlobalFunction("colour_xform echo_xform(colour_xform)",
                                             asFUNCTION(EchoXformGeneric), asCALL_GENERIC),
              0);
}

struct Case
{
    // Only the statements are given; RunTable supplies the "void test() {" wrapper around them.
    const char* body; // statements of "void test()", calling emit()
    std::vector<double> expected;
};

void RunTable(const std::vector<Case>& cases)
{
    // A new engine per table, so registrations and modules never carry over between tests.
    ScriptSnippets snippets(RegisterForTest);
    EXPECT_EQ(snippets.registrationMessages(), "");
    for (const Case& c : cases)
    {
        emitted.clear();
        // Build recreates the single "snippet" module, so each case starts without the previous
        // case's functions.
        ASSERT_TRUE(snippets.Build(std::string("void test() {\n") + c.body + "\n}\n")) << c.body << "\n"
                                                                                       << snippets.messages();
        ASSERT_EQ(snippets.Run("void test()"), "") << c.body;
        ASSERT_EQ(emitted.size(), c.expected.size()) << c.body;
        for (size_t i = 0; i < emitted.size(); ++i)
            EXPECT_NEAR(emitted[i], c.expected[i], 1e-4) << c.body << " [" << i << "]";
    }
}

TEST(ValueTypesScript, EveryTypePassesAndReturnsByValue)
{
    // Worked example for the rectangle case: qo_rectangle(10, 20, 30, 40) has left 10, top 20,
    // right 40 and bottom 60, so the echo gives top 21, left 12, bottom 63 and right 44. For the
    // time case, 125.5 s is 2 min 5 s 500 ms, and adding 1, 2 and 3 gives 3, 7, 503.
    RunTable({
        {"vec2 v = echo_vec2(vec2(1, 2)); emit(v.x); emit(v.y);", {2, 4}},
        {"vec3 v = echo_vec3(vec3(1, 2, 3)); emit(v.x); emit(v.y); emit(v.z);", {2, 4, 0}},
        {"vec4 v = echo_vec4(vec4(1, 2, 3, 4)); emit(v.x); emit(v.y); emit(v.z); emit(v.w);", {2, 4, 0, 40}},
        {"matrix2x2 m; m.xx = 1; m.xy = 2; m.yx = 3; m.yy = 4; matrix2x2 r = echo_matrix(m);"
         "emit(r.xx); emit(r.xy); emit(r.yx); emit(r.yy);",
         {4, 3, 2, 1}},
        {"qo_transform t; t.position = vec2(5, 6); t.matrix.xx = 1; t.matrix.xy = 2; t.matrix.yx = 3;"
         "t.matrix.yy = 4; qo_transform r = echo_transform(t);"
         "emit(r.position.x); emit(r.position.y); emit(r.matrix.xx); emit(r.matrix.yy);",
         {6, 5, 4, 1}},
        {"qo_transform t = make_transform(10); emit(t.position.x); emit(t.position.y); emit(t.matrix.xx);"
         "emit(t.matrix.yy); emit(echo_transform(make_transform(1)).position.x);",
         {10, 11, 12, 15, 2}},
        {"qo_rectangle r = echo_rectangle(qo_rectangle(10, 20, 30, 40));"
         "emit(r.top); emit(r.left); emit(r.bottom); emit(r.right);",
         {21, 12, 63, 44}},
        {"qo_colour c; c.a = 1; c.r = 2; c.g = 3; c.b = 4; emit(echo_colour(c).to_uint());", {0x02030405}},
        {"qo_time t = echo_time(qo_time(125.5)); emit(t.minutes); emit(t.seconds); emit(t.milliseconds);",
         {3, 7, 503}},
        {"colour_xform x; x.colour = 10; x.old_colour = 20; x.r = 0.5; x.g = 0.25; x.b = 0; x.h = 0; x.s = 0;"
         "x.l = 0; colour_xform y = echo_xform(x); emit(y.colour); emit(y.old_colour); emit(y.r); emit(y.b);"
         "emit(y.l);",
         {11, 22, 1.5, 3, 6}},
        {"colour_xform x = make_xform(0xFF00FF00); emit(x.colour); emit(x.old_colour); emit(x.r); emit(x.g);"
         "emit(echo_xform(make_xform(1)).old_colour);",
         {0xFF00FF00, 5, 0.5, 0.25, 7}},
        {"camera c; c.x = 1; c.y = 2; c.zoom = 3; c.rotation = 4; camera r = echo_camera(c);"
         "emit(r.x); emit(r.y); emit(r.zoom); emit(r.rotation);",
         {2, 4, 6, 3}},
        {"camera e; e.x = 0; e.y = 0; e.zoom = 2; e.rotation = 0.5; qo_colour f; f.b = 9;"
         "vec3 r = mix_arguments(1, vec2(10, 20), 7, vec3(100, 200, 300), e, f); emit(r.x); emit(r.y); "
         "emit(r.z);",
         {111, 31, 307.5}},
    });
}

TEST(ValueTypesScript, VectorOperators)
{
    // Compound operators apply in order: (2, 8) plus (1, 1) is (3, 9), minus (0, 4) is (3, 5),
    // times (2, 3) is (6, 15), and divided by (3, 5) is (2, 3). The vec4 case ends at (0.5, 1,
    // 1.5, 2), whose length is √7.5 ≈ 2.7386.
    RunTable({
        {"vec2 a(1, 2); vec2 b(3, 5); vec2 c = a + b; vec2 d = b - a; emit(c.x); emit(c.y); emit(d.x); "
         "emit(d.y);",
         {4, 7, 2, 3}},
        {"vec2 a(1, 2); vec2 b = a * 3; vec2 c = 2 * a; vec2 d = a / 4; emit(b.y); emit(c.x); emit(d.y);",
         {6, 2, 0.5}},
        {"vec2 a(2, 8); a += vec2(1, 1); a -= vec2(0, 4); a *= vec2(2, 3); a /= vec2(3, 5); emit(a.x); "
         "emit(a.y);",
         {2, 3}},
        {"vec2 a(2, 8); a *= 0.5; emit(a.x); a /= 0.5; emit(a.y); emit(vec2(3, 4).length());", {1, 8, 5}},
        {"vec3 a(1, 2, 2); vec3 b = a * 2 + vec3(1, 1, 1) - 2 * a; emit(a.length()); emit(b.z); emit((a / "
         "2).y);",
         {3, 1, 1}},
        {"vec4 a(1, 1, 1, 1); a += vec4(0, 1, 2, 3); a /= 2; emit(a.w); emit(a.length()); emit((2 * a).x);",
         {2, 2.7386127875, 1}},
        {"vec4 v(2, -1, 0.5, 1); qo_colour c = v.to_colour(); emit(c.to_uint());", {0xFFFF007F}},
        {"vec2 a(1, 2); vec2 b(a); emit(b.y);", {2}},
    });
}

TEST(ValueTypesScript, RectangleColourTimeAndXform)
{
    // Rectangles take left, top, width and height, and point tests include their edges. Colour
    // channel setters clamp, so g = 300 stores 0xFF and r = −5 stores 0. update_from_colour forces
    // alpha to 0xFF and leaves old_colour alone. For 0xFF8000, hue = (128/255)/6 ≈ 0.08366.
    RunTable({
        {"qo_rectangle r; emit(r.top); emit(r.left); emit(r.bottom); emit(r.right);", {0, 0, 0, 0}},
        {"qo_rectangle r(10, 20, 30, 40); emit(r.left); emit(r.top); emit(r.right); emit(r.bottom);"
         "emit(r.width); emit(r.height); emit(r.get_width());",
         {10, 20, 40, 60, 30, 40, 30}},
        {"qo_rectangle r(10, 20, 30, 40); emit(r.is_point_inside(vec2(10, 20)) ? 1 : 0);"
         "emit(r.is_point_inside(vec2(40, 60)) ? 1 : 0); emit(r.is_point_inside(vec2(40.01, 60)) ? 1 : 0);",
         {1, 1, 0}},
        {"qo_colour c; c.a = 255; c.r = 16; c.g = 32; c.b = 48; emit(c.to_uint()); emit(c.r); emit(c.a);",
         {0xFF102030, 16, 255}},
        {"qo_colour c; c.a = 0; c.r = 0; c.g = 0; c.b = 0; c.g = 300; c.r = -5; emit(c.to_uint());",
         {0x0000FF00}},
        {"qo_colour c; c.a = 255; c.r = 255; c.g = 0; c.b = 51; vec4 v = c.to_vec4(); emit(v.x); emit(v.y);"
         "emit(v.z); emit(v.w);",
         {1, 0, 0.2, 1}},
        {"qo_time t(125.5); emit(t.minutes); emit(t.seconds); emit(t.milliseconds);"
         "t.set_time_seconds(59.25); emit(t.minutes); emit(t.seconds); emit(t.milliseconds);",
         {2, 5, 500, 0, 59, 250}},
        {"colour_xform x; x.old_colour = 7; x.colour = 0x00FF8000; x.update_from_colour(); emit(x.colour);"
         "emit(x.h); emit(x.s); emit(x.l); emit(x.old_colour);",
         {0xFFFF8000, 0.0836601, 1, 1, 7}},
        {"colour_xform x; x.h = 0.5; x.s = 1; x.l = 0.5; x.update_from_hsl(); emit(x.r); emit(x.g); "
         "emit(x.b);"
         "emit(x.colour);",
         {0, 0.5, 0.5, 0xFF007F7F}},
        {"colour_xform x; x.r = 0; x.g = 0; x.b = 1; x.update_from_rgb(); emit(x.h); emit(x.colour);",
         {0.6666667, 0xFF0000FF}},
        {"colour_xform x; emit(x.get_hue_from_rgb(1, 0.5, 0)); vec4 c = x.get_colour_from_hue(1.0);"
         "emit(c.x); emit(c.y); emit(c.z); emit(c.w); vec4 d = x.get_colour_from_rgb(0.1, 0.2, 0.3); "
         "emit(d.w);"
         "vec4 e = x.get_colour_from_hsl(0.3, 0, 1); emit(e.x); emit(e.w);",
         {0.0833333, 1, 0, 0, 1, 0, 1, 0}},
    });
}

TEST(ValueTypesScript, MathsFunctions)
{
    // round moves halves away from zero. point_angle measures degrees with 0 towards negative y
    // and 90 towards positive x. blend_colours mixes each byte separately: 0xFF towards 0 at 0.5
    // gives 127.5, truncated to 0x7F; 0x80 gives 0x40.
    RunTable({
        {"emit(round(2.5)); emit(round(-2.5)); emit(round(-0.4)); emit(min(1, 2)); emit(max(1, 2));",
         {3, -3, 0, 1, 2}},
        {"emit(lerp(10, 20, 0.25)); vec2 v = lerp(vec2(0, 10), vec2(10, 20), 0.5); emit(v.x); emit(v.y);",
         {12.5, 5, 15}},
        {"vec3 v = lerp(vec3(0, 0, 0), vec3(2, 4, 8), 0.5); emit(v.z);", {4}},
        {"camera a; a.x = 0; a.y = 0; a.zoom = 1; a.rotation = 30; camera b; b.x = 10; b.y = 20; b.zoom = 3;"
         "b.rotation = 60; camera c = lerp(a, b, 0.5); emit(c.x); emit(c.y); emit(c.zoom); emit(c.rotation);",
         {5, 10, 2, 0}},
        {"qo_rectangle r = lerp(qo_rectangle(0, 0, 10, 10), qo_rectangle(10, 10, 10, 10), 0.5);"
         "emit(r.left); emit(r.top); emit(r.right); emit(r.bottom);",
         {5, 5, 15, 15}},
        {"emit(blend_colours(0xFF000000, 0x00FF8040, 0.5));", {0x7F7F4020}},
        {"emit(point_distance(1, 1, 4, 5)); emit(point_angle(0, 0, 0, -1)); emit(point_angle(0, 0, 1, 0));"
         "emit(point_angle(0, 0, 0, 1));",
         {5, 0, 90, 180}},
        {"emit(lengthdir_y(10, 0)); emit(lengthdir_x(10, 90));", {-10, 10}},
    });
}

TEST(ValueTypesScript, RandUsesTheEngineGenerator)
{
    qoSrand(1);
    // Seeds the generator before the script runs, so script rand() must give the same first three
    // values as qoRand after seed 1.
    RunTable({{"emit(rand()); emit(rand()); emit(rand());", {41, 18467, 6334}}});
}

} // namespace
