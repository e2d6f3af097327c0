/*
 * Exposes the engine's plain value types to the script engine and supplies a table of global maths
 * functions. RegisterValueTypes declares each type, then uses a short-lived Registrar per type to
 * add field properties by byte offset, constructors and methods. Each constructor and method is a
 * small free function that takes the object first or last, as its registration's calling
 * convention says. The three vector types share one templated operator set, driven by a per-type
 * list of member pointers. MathsGlobals returns a static table of declarations and function
 * pointers for another registrar to place, after the types it names exist.
 */
#include "core/value_types_api.h"

#include "core/maths.h"
#include "core/pod_type_registration.h"
#include "core/random.h"
#include "core/registration_check.h"
#include "core/script_binding.h"
#include "core/value_types.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

using namespace AngelScript;

namespace
{

// Binds an engine and a script type name so that each registration call names neither; each helper
// wraps one entry into the list form the Register* functions take.
struct Registrar
{
    asIScriptEngine* engine;
    // Script-side type name; RegisterVectorOperators also splices this text into declarations, so
    // it must match the name the type was registered under.
    const char* type;

    void Property(const std::string& declaration, int offset) const
    {
        RegisterProperties(engine, type, {{declaration.c_str(), offset}});
    }
    void Method(const std::string& declaration, const asSFuncPtr& function, asDWORD convention) const
    {
        RegisterMethods(engine, type, {{declaration.c_str(), function, convention}});
    }
    void Constructor(const std::string& declaration, const asSFuncPtr& function) const
    {
        // Constructors are registered with the object last, matching the Construct* functions
        // below, which take the memory as their final parameter.
        RegisterBehaviours(engine, type,
                           {{asBEHAVE_CONSTRUCT, declaration.c_str(), function, asCALL_CDECL_OBJLAST}});
    }
};

// Constructors take their arguments, then the memory to construct; a null address is ignored.
template <typename T> void ConstructNothing(T*) {}
template <typename T> void ConstructCopy(const T& other, T* memory)
{
    if (memory != nullptr)
        *memory = other;
}

void ConstructVec2(float x, float y, vec2* m)
{
    if (m != nullptr)
        *m = {x, y};
}
void ConstructVec3(float x, float y, float z, vec3* m)
{
    if (m != nullptr)
        *m = {x, y, z};
}
void ConstructVec4(float x, float y, float z, float w, vec4* m)
{
    if (m != nullptr)
        *m = {x, y, z, w};
}

// Operators shared by the three vector types, written once over their components.
template <typename V> struct Components;
template <> struct Components<vec2>
{
    // Member pointers in declaration order; every templated operator loops over this list, so a
    // component left out here is left untouched by all of them.
    static constexpr float vec2::*list[] = {&vec2::x, &vec2::y};
};
template <> struct Components<vec3>
{
    static constexpr float vec3::*list[] = {&vec3::x, &vec3::y, &vec3::z};
};
template <> struct Components<vec4>
{
    static constexpr float vec4::*list[] = {&vec4::x, &vec4::y, &vec4::z, &vec4::w};
};

template <typename V> V& AddAssign(V& self, const V& o)
{
    for (float V::*c : Components<V>::list)
        self.*c += o.*c;
    return self;
}
template <typename V> V& SubAssign(V& self, const V& o)
{
    for (float V::*c : Components<V>::list)
        self.*c -= o.*c;
    return self;
}
// Component-wise product, registered as the opMulAssign that takes a vector; the float overload
// goes to ScaleAssign instead.
template <typename V> V& MulAssign(V& self, const V& o)
{
    for (float V::*c : Components<V>::list)
        self.*c *= o.*c;
    return self;
}
template <typename V> V& DivAssign(V& self, const V& o)
{
    for (float V::*c : Components<V>::list)
        self.*c /= o.*c;
    return self;
}
template <typename V> V& ScaleAssign(V& self, float f)
{
    for (float V::*c : Components<V>::list)
        self.*c *= f;
    return self;
}
template <typename V> V& ShrinkAssign(V& self, float f)
{
    // Multiplies by the reciprocal rather than dividing each component: dividing (8, 2) by 4
    // scales by 0.25 and gives (2, 0.5).
    return ScaleAssign(self, 1.0f / f);
}
template <typename V> V Add(const V& self, const V& o)
{
    V result = self;
    // Works on a copy so self is unchanged; the reference AddAssign returns is copied into the
    // return value.
    return AddAssign(result, o);
}
template <typename V> V Sub(const V& self, const V& o)
{
    V result = self;
    return SubAssign(result, o);
}
template <typename V> V Scaled(const V& self, float f)
{
    V result = self;
    return ScaleAssign(result, f);
}
template <typename V> V ScaledReversed(float f, const V& self)
{
    // Same result as Scaled with the parameters swapped, so that with the object last it serves
    // opMul_r and scripts can write 2.0f * v.
    return Scaled(self, f);
}
template <typename V> V Shrunk(const V& self, float f)
{
    return Scaled(self, 1.0f / f);
}
template <typename V> float VectorLength(const V& self)
{
    return Length(self);
}

// Declarations of the binary operators, passed in per type because their const qualifiers differ
// between vec2, vec3 and vec4; the compound operators are built from the type name instead.
struct VectorDeclarations
{
    const char* opAdd;
    const char* opSub;
    const char* opMul;
    const char* opMulR;
    const char* opDiv;
};

template <typename V> void RegisterVectorOperators(const Registrar& r, const VectorDeclarations& d)
{
    const std::string t = r.type;
    // Compound assignments take the object first and return it by reference, so the script sees
    // the updated object as the expression's value.
    r.Method(t + " &opAddAssign(const " + t + " &in)", asFUNCTION(AddAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(t + " &opSubAssign(const " + t + " &in)", asFUNCTION(SubAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(t + " &opMulAssign(const " + t + " &in)", asFUNCTION(MulAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(t + " &opMulAssign(float)", asFUNCTION(ScaleAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(t + " &opDivAssign(const " + t + " &in)", asFUNCTION(DivAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(t + " &opDivAssign(float)", asFUNCTION(ShrinkAssign<V>), asCALL_CDECL_OBJFIRST);
    r.Method(d.opAdd, asFUNCTION(Add<V>), asCALL_CDECL_OBJFIRST);
    r.Method(d.opSub, asFUNCTION(Sub<V>), asCALL_CDECL_OBJFIRST);
    r.Method(d.opMul, asFUNCTION(Scaled<V>), asCALL_CDECL_OBJFIRST);
    // opMul_r uses the object-last convention to match ScaledReversed's parameter order.
    r.Method(d.opMulR, asFUNCTION(ScaledReversed<V>), asCALL_CDECL_OBJLAST);
    r.Method(d.opDiv, asFUNCTION(Shrunk<V>), asCALL_CDECL_OBJFIRST);
    r.Method("float length() const", asFUNCTION(VectorLength<V>), asCALL_CDECL_OBJFIRST);
}

qo_colour Vec4ToColour(const vec4& self)
{
    return ToColour(self);
}

// Unlike the vectors, whose default constructor leaves the memory as it is, a default rectangle
// has all four edges at zero.
void ConstructRectangle(qo_rectangle* m)
{
    if (m != nullptr)
        *m = {0.0f, 0.0f, 0.0f, 0.0f};
}
// The four floats are a position and a size handed to RectangleFromSize, not the four edges in
// property order.
void ConstructRectangleFromSize(float x, float y, float width, float height, qo_rectangle* m)
{
    if (m != nullptr)
        *m = RectangleFromSize(x, y, width, height);
}
float RectangleWidth(const qo_rectangle& self)
{
    return Width(self);
}
float RectangleHeight(const qo_rectangle& self)
{
    return Height(self);
}
// The point comes first and the rectangle last, matching the object-last convention used for
// is_point_inside.
bool RectangleContains(const vec2& point, const qo_rectangle& self)
{
    return IsPointInside(self, point);
}

// qo_colour's a, r, g and b read and write their own byte, seen by scripts as a float 0 to 255; a value
// written is clamped to that range and truncated.
template <int Shift> float GetChannel(const qo_colour& self)
{
    // Shift picks the byte: 24 is a, 16 r, 8 g, 0 b. For argb 0x80FF0000, a reads 128 and r reads
    // 255.
    return static_cast<float>((self.argb >> Shift) & 0xFF);
}
template <int Shift> void SetChannel(float value, qo_colour& self)
{
    // NaN maps to 0 before clamping; setting r to 300 stores 255, and 12.7 stores 12.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f);
    const auto byte = static_cast<std::uint32_t>(clamped);
    // Clears only the target byte, then ORs in the new one, leaving the other three channels as
    // they were.
    self.argb = (self.argb & ~(0xFFu << Shift)) | (byte << Shift);
}
std::uint32_t ColourToUint(const qo_colour& self)
{
    return self.argb;
}
vec4 ColourToVec4(const qo_colour& self)
{
    return ToVec4(self);
}

void ConstructTime(float seconds, qo_time* m)
{
    // Fills the object through SetTimeSeconds, the same path the set_time_seconds accessor takes.
    if (m != nullptr)
        SetTimeSeconds(*m, seconds);
}
void TimeSetSeconds(float seconds, qo_time& self)
{
    SetTimeSeconds(self, seconds);
}

// Declared const for scripts, though the three updates write the object.
void XformUpdateFromColour(const colour_xform& self)
{
    UpdateFromColour(const_cast<colour_xform&>(self));
}
void XformUpdateFromRgb(const colour_xform& self)
{
    UpdateFromRgb(const_cast<colour_xform&>(self));
}
void XformUpdateFromHsl(const colour_xform& self)
{
    UpdateFromHsl(const_cast<colour_xform&>(self));
}
// The object is unused; it is taken last only so the function can be registered as a method of
// colour_xform, as with the three colour getters below.
float XformHueFromRgb(float r, float g, float b, const colour_xform&)
{
    return HueFromRgb(r, g, b);
}
vec4 XformColourFromHue(float h, const colour_xform&)
{
    return ColourFromHue(h);
}
vec4 XformColourFromRgb(float r, float g, float b, const colour_xform&)
{
    // Passes r, g and b straight through, with w set to 0 and no conversion.
    return {r, g, b, 0.0f};
}
vec4 XformColourFromHsl(float h, float s, float l, const colour_xform&)
{
    return ColourFromHsl(h, s, l);
}

// Each wrapper fixes one overload of Lerp, giving asFUNCTION a single function whose address it
// can take.
float ScriptLerp(float a, float b, float t)
{
    return Lerp(a, b, t);
}
vec2 ScriptLerpVec2(const vec2& a, const vec2& b, float t)
{
    return Lerp(a, b, t);
}
vec3 ScriptLerpVec3(const vec3& a, const vec3& b, float t)
{
    return Lerp(a, b, t);
}
camera ScriptLerpCamera(const camera& a, const camera& b, float t)
{
    return Lerp(a, b, t);
}
qo_rectangle ScriptLerpRectangle(const qo_rectangle& a, const qo_rectangle& b, float t)
{
    return Lerp(a, b, t);
}
int ScriptRand()
{
    // Gives the script's rand() a function of exactly the declared int() signature.
    return qoRand();
}

} // namespace

void RegisterValueTypes(asIScriptEngine* engine)
{
    // Declared first so that the methods of later types can name them.
    RegisterPodType<qo_colour>(engine, "qo_colour", asOBJ_APP_CLASS_ALLINTS);
    RegisterPodType<qo_time>(engine, "qo_time", asOBJ_APP_CLASS_ALLINTS);
    RegisterPodType<vec2>(engine, "vec2", asOBJ_APP_CLASS_ALLFLOATS);

    // Each Registrar holds only the engine and the type name, so one is made per type block and
    // simply goes out of scope.
    const Registrar v2{engine, "vec2"};
    // Properties are bound by byte offset, so scripts read and write the C++ fields in place.
    v2.Property("float x", offsetof(vec2, x));
    v2.Property("float y", offsetof(vec2, y));
    v2.Constructor("void f()", asFUNCTION(ConstructNothing<vec2>));
    v2.Constructor("void f(const vec2 &in)", asFUNCTION(ConstructCopy<vec2>));
    v2.Constructor("void f(float, float)", asFUNCTION(ConstructVec2));
    RegisterVectorOperators<vec2>(v2, {"vec2 opAdd(const vec2 &in)", "vec2 opSub(const vec2 &in)",
                                       "vec2 opMul(const float) const", "vec2 opMul_r(const float)",
                                       "vec2 opDiv(const float)"});

    RegisterPodType<vec3>(engine, "vec3", asOBJ_APP_CLASS_ALLFLOATS);
    const Registrar v3{engine, "vec3"};
    v3.Property("float x", offsetof(vec3, x));
    v3.Property("float y", offsetof(vec3, y));
    v3.Property("float z", offsetof(vec3, z));
    v3.Constructor("void f()", asFUNCTION(ConstructNothing<vec3>));
    v3.Constructor("void f(const vec3 &in)", asFUNCTION(ConstructCopy<vec3>));
    v3.Constructor("void f(float, float, float)", asFUNCTION(ConstructVec3));
    RegisterVectorOperators<vec3>(v3, {"vec3 opAdd(const vec3 &in) const", "vec3 opSub(const vec3 &in) const",
                                       "vec3 opMul(float) const", "vec3 opMul_r(float) const",
                                       "vec3 opDiv(float) const"});

    RegisterPodType<vec4>(engine, "vec4", asOBJ_APP_CLASS_ALLFLOATS);
    const Registrar v4{engine, "vec4"};
    v4.Property("float x", offsetof(vec4, x));
    v4.Property("float y", offsetof(vec4, y));
    v4.Property("float z", offsetof(vec4, z));
    v4.Property("float w", offsetof(vec4, w));
    v4.Constructor("void f()", asFUNCTION(ConstructNothing<vec4>));
    v4.Constructor("void f(const vec4 &in)", asFUNCTION(ConstructCopy<vec4>));
    v4.Constructor("void f(float, float, float, float)", asFUNCTION(ConstructVec4));
    RegisterVectorOperators<vec4>(v4, {"vec4 opAdd(const vec4 &in) const", "vec4 opSub(const vec4 &in) const",
                                       "vec4 opMul(const float)", "vec4 opMul_r(const float)",
                                       "vec4 opDiv(const float)"});
    // Takes the object first, unlike the rectangle and colour methods, which take it last;
    // qo_colour was declared at the top, so the return type resolves here.
    v4.Method("qo_colour to_colour() const", asFUNCTION(Vec4ToColour), asCALL_CDECL_OBJFIRST);

    // All-float records of 16 bytes come back from natives in two SSE registers: say so.
    RegisterPodType<matrix2x2>(engine, "matrix2x2", asOBJ_APP_CLASS_ALLFLOATS);
    const Registrar m{engine, "matrix2x2"};
    m.Property("float xx", offsetof(matrix2x2, xx));
    m.Property("float xy", offsetof(matrix2x2, xy));
    m.Property("float yx", offsetof(matrix2x2, yx));
    m.Property("float yy", offsetof(matrix2x2, yy));

    // 24 bytes: returned through memory. The script library cannot hand it to a native by value on x86-64
    // (register classification of records over 16 bytes); natives take it by reference or generically.
    RegisterPodType<qo_transform>(engine, "qo_transform");
    // Both property types, vec2 and matrix2x2, are registered above, as the declarations require.
    const Registrar tr{engine, "qo_transform"};
    tr.Property("vec2 position", offsetof(qo_transform, position));
    tr.Property("matrix2x2 matrix", offsetof(qo_transform, matrix));

    RegisterPodType<qo_rectangle>(engine, "qo_rectangle", asOBJ_APP_CLASS_ALLFLOATS);
    const Registrar rect{engine, "qo_rectangle"};
    rect.Property("float top", offsetof(qo_rectangle, top));
    rect.Property("float left", offsetof(qo_rectangle, left));
    rect.Property("float bottom", offsetof(qo_rectangle, bottom));
    rect.Property("float right", offsetof(qo_rectangle, right));
    rect.Constructor("void f()", asFUNCTION(ConstructRectangle));
    rect.Constructor("void f(const qo_rectangle &in)", asFUNCTION(ConstructCopy<qo_rectangle>));
    rect.Constructor("void f(float, float, float, float)", asFUNCTION(ConstructRectangleFromSize));
    rect.Method("float get_width() property", asFUNCTION(RectangleWidth), asCALL_CDECL_OBJLAST);
    rect.Method("float get_height() property", asFUNCTION(RectangleHeight), asCALL_CDECL_OBJLAST);
    rect.Method("bool is_point_inside(const vec2 &in)", asFUNCTION(RectangleContains), asCALL_CDECL_OBJLAST);

    // qo_colour was declared at the top, but its methods come only now because to_vec4 names vec4.
    const Registrar colour{engine, "qo_colour"};
    colour.Method("float get_a() const property", asFUNCTION(GetChannel<24>), asCALL_CDECL_OBJLAST);
    colour.Method("void set_a(float) property", asFUNCTION(SetChannel<24>), asCALL_CDECL_OBJLAST);
    colour.Method("float get_r() const property", asFUNCTION(GetChannel<16>), asCALL_CDECL_OBJLAST);
    colour.Method("void set_r(float) property", asFUNCTION(SetChannel<16>), asCALL_CDECL_OBJLAST);
    colour.Method("float get_g() const property", asFUNCTION(GetChannel<8>), asCALL_CDECL_OBJLAST);
    colour.Method("void set_g(float) property", asFUNCTION(SetChannel<8>), asCALL_CDECL_OBJLAST);
    colour.Method("float get_b() const property", asFUNCTION(GetChannel<0>), asCALL_CDECL_OBJLAST);
    colour.Method("void set_b(float) property", asFUNCTION(SetChannel<0>), asCALL_CDECL_OBJLAST);
    // Returns the packed argb word unchanged.
    colour.Method("uint to_uint() const", asFUNCTION(ColourToUint), asCALL_CDECL_OBJLAST);
    colour.Method("vec4 to_vec4() const", asFUNCTION(ColourToVec4), asCALL_CDECL_OBJLAST);

    const Registrar time{engine, "qo_time"};
    time.Property("uint minutes", offsetof(qo_time, minutes));
    time.Property("uint seconds", offsetof(qo_time, seconds));
    time.Property("uint milliseconds", offsetof(qo_time, milliseconds));
    time.Constructor("void f(float)", asFUNCTION(ConstructTime));
    // Scripts see a write-only virtual property time_seconds, because no matching get_ accessor is
    // registered here.
    time.Method("void set_time_seconds(float) property", asFUNCTION(TimeSetSeconds), asCALL_CDECL_OBJLAST);

    // Registered without the all-floats flag, as its properties mix uint and float fields.
    RegisterPodType<colour_xform>(engine, "colour_xform");
    const Registrar x{engine, "colour_xform"};
    x.Property("uint colour", offsetof(colour_xform, colour));
    x.Property("uint old_colour", offsetof(colour_xform, old_colour));
    x.Property("float r", offsetof(colour_xform, r));
    x.Property("float g", offsetof(colour_xform, g));
    x.Property("float b", offsetof(colour_xform, b));
    x.Property("float h", offsetof(colour_xform, h));
    x.Property("float s", offsetof(colour_xform, s));
    x.Property("float l", offsetof(colour_xform, l));
    x.Method("void update_from_colour() const", asFUNCTION(XformUpdateFromColour), asCALL_CDECL_OBJLAST);
    x.Method("void update_from_rgb() const", asFUNCTION(XformUpdateFromRgb), asCALL_CDECL_OBJLAST);
    x.Method("void update_from_hsl() const", asFUNCTION(XformUpdateFromHsl), asCALL_CDECL_OBJLAST);
    x.Method("float get_hue_from_rgb(float, float, float) const", asFUNCTION(XformHueFromRgb),
             asCALL_CDECL_OBJLAST);
    x.Method("vec4 get_colour_from_hue(float) const", asFUNCTION(XformColourFromHue), asCALL_CDECL_OBJLAST);
    x.Method("vec4 get_colour_from_rgb(float, float, float) const", asFUNCTION(XformColourFromRgb),
             asCALL_CDECL_OBJLAST);
    x.Method("vec4 get_colour_from_hsl(float, float, float) const", asFUNCTION(XformColourFromHsl),
             asCALL_CDECL_OBJLAST);

    // Four float fields, so the all-floats flag applies as it does for the vectors.
    RegisterPodType<camera>(engine, "camera", asOBJ_APP_CLASS_ALLFLOATS);
    const Registrar cam{engine, "camera"};
    cam.Property("float x", offsetof(camera, x));
    cam.Property("float y", offsetof(camera, y));
    cam.Property("float zoom", offsetof(camera, zoom));
    cam.Property("float rotation", offsetof(camera, rotation));
}

std::span<const ScriptFunction> MathsGlobals()
{
    // Static storage keeps the table alive, so the returned span stays valid after the function
    // returns; lerp is declared five times and the script compiler picks an overload by argument
    // types.
    static const ScriptFunction functions[] = {
        {"float round(float)", asFUNCTION(Round)},
        {"float min(float, float)", asFUNCTION(Min)},
        {"float max(float, float)", asFUNCTION(Max)},
        {"int rand()", asFUNCTION(ScriptRand)},
        {"uint blend_colours(uint, uint, float)", asFUNCTION(BlendColours)},
        {"float lerp(float, float, float)", asFUNCTION(ScriptLerp)},
        {"vec2 lerp(const vec2 &in, const vec2 &in, float)", asFUNCTION(ScriptLerpVec2)},
        {"vec3 lerp(const vec3 &in, const vec3 &in, float)", asFUNCTION(ScriptLerpVec3)},
        {"camera lerp(const camera &in, const camera &in, float)", asFUNCTION(ScriptLerpCamera)},
        {"qo_rectangle lerp(const qo_rectangle &in, const qo_rectangle &in, float)",
         asFUNCTION(ScriptLerpRectangle)},
        {"float point_distance(float,float,float,float)", asFUNCTION(PointDistance)},
        {"float point_angle(float,float,float,float)", asFUNCTION(PointAngle)},
        {"float lengthdir_x(float,float)", asFUNCTION(LengthdirX)},
        {"float lengthdir_y(float,float)", asFUNCTION(LengthdirY)},
    };
    return functions;
}
