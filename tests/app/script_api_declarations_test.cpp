// Every declaration the scripts are written against must be registered exactly so (types, const,
// &in/&out, handles, return types): a script that names it otherwise does not compile. The engine is
// registered as the application does it, and each row is looked up the way the compiler matches it.

#include "audio/audio_scene_api.h"
#include "core/input_api.h"
#include "graphics/entity_sprites_api.h"
#include "graphics/render_scene_api.h"
#include "graphics/text_field_api.h"
#include "online/http_api.h"
#include "online/replay_request_api.h"
#include "tests/support/script_test_engine.h"
#include "world/particles/particle_api.h"
#include "world/scene/scene_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AngelScript;

namespace
{
// Selects how Found looks a row up and which rows the accessor test visits. Global and Method rows
// go through the engine's lookups by whole declaration. Property rows are split into type and name
// and searched among the type's properties, then among its accessors. Factory and Construct rows
// are compared by parameter list only, because behaviours cannot be found by declaration.
enum class Kind
{
    Global,    // global function, looked up by declaration
    Method,    // method of the type, looked up by declaration
    // A Property row passes on a real property only when that property is public, not a reference
    // and of exactly the named type. When no property has the name, it needs a getter "T
    // get_name() const" and a setter "void set_name(T)", both flagged by the engine as accessors.
    Property,  // "type name": an object property, or a property accessor pair of that type
    // For Factory and Construct rows only the text inside the parentheses is compared. The return
    // type and the name f are written so the row reads as a declaration, and a wrong return type
    // there would go unnoticed.
    Factory,   // factory behaviour of a reference type, "X@ f(...)"
    Construct, // construct behaviour of a value type, "void f(...)"
};

// One expected registration. The first test checks every row with Found, and the accessor test
// goes over the Global and Method rows again. A type may appear in several groups of the table, as
// qo_scene does, and each row is matched on its own.
struct Declaration
{
    const char* type; // owning type ("" for globals); "array<int>" stands for array<T> with T = int
    // Chooses the branch of Found, and whether the accessor test looks at the row at all.
    Kind kind;
    // For Global and Method rows, this is a declaration passed to the engine's ByDecl lookups,
    // which parse it, so its spacing need not match the registration's text. For Property rows, it
    // is the type, one space, then the name, since HasProperty splits at the last space. For
    // Factory and Construct rows, the parentheses must hold the wanted parameters with types and
    // reference kinds only, because ParameterList never writes names or default values.
    const char* text;
};

// clang-format off
const Declaration kDeclarations[] = {
    // Core globals.
    {"", Kind::Global, "void print(const string &in)"},
    {"", Kind::Global, "void show_console()"},
    {"", Kind::Global, "void clear_console()"},
    {"", Kind::Global, "float get_time_delta()"},
    {"", Kind::Global, "uint get_user_uid()"},
    {"", Kind::Global, "int string_to_int(const string &in)"},
    {"", Kind::Global, "float string_to_float(const string &in)"},
    {"", Kind::Global, "void open_browser_vorne()"},
    {"", Kind::Global, "void open_browser_map_page(const string &in)"},
    {"", Kind::Global, "int upload_level(const string &in, const string &in, uint, bool)"},
    {"", Kind::Global, "uint check_level_requests()"},
    {"", Kind::Global, "uint get_level_request_status()"},
    {"", Kind::Global, "string get_level_request_name()"},
    {"", Kind::Global, "bool get_level_request_is_replay()"},
    {"", Kind::Global, "int get_level_request_type()"},
    {"", Kind::Global, "uint get_level_list_download()"},
    {"", Kind::Global, "uint get_level_list_user()"},
    {"", Kind::Global, "uint get_level_list_dlc()"},
    {"", Kind::Global, "string get_file_at_index(uint)"},
    {"", Kind::Global, "void clear_file_list()"},
    {"", Kind::Global, "void save_config_persist()"},
    {"", Kind::Global, "void load_config_persist()"},
    {"", Kind::Global, "void save_stats_persist(uint)"},
    {"", Kind::Global, "void load_stats_persist_engine(uint)"},
    {"", Kind::Global, "bool load_level_stats(const string &in)"},
    {"", Kind::Global, "bool load_level_stats_download(const string &in)"},
    {"", Kind::Global, "bool load_level_stats_user(const string &in)"},
    {"", Kind::Global, "bool load_level_stats_dlc(const string &in)"},
    {"", Kind::Global, "void save_fog_presets()"},
    {"", Kind::Global, "void load_fog_presets()"},
    {"", Kind::Global, "bool delete_level_user(const string &in)"},
    {"", Kind::Global, "bool delete_level_download(const string &in)"},
    {"", Kind::Global, "void set_backend_index(uint)"},
    {"", Kind::Global, "void set_tracking_version(uint)"},
    {"", Kind::Global, "void set_fullscreen(bool)"},
    {"", Kind::Global, "bool get_fullscreen()"},
    {"", Kind::Global, "void exit_game()"},
    {"", Kind::Global, "string get_memory_stats_string()"},
    {"", Kind::Global, "string get_memory_stats_size()"},
    {"", Kind::Global, "string get_memory_stats_total()"},
    {"", Kind::Global, "string get_memory_stats_total_size()"},
    {"", Kind::Global, "string get_memory_stats_blocks_free()"},
    {"", Kind::Global, "string get_memory_stats_blocks_used()"},
    {"", Kind::Global, "string get_memory_stats_new_used()"},
    {"", Kind::Global, "string get_memory_stats_new_returned()"},
    {"", Kind::Global, "float round(float)"},
    {"", Kind::Global, "float min(float, float)"},
    {"", Kind::Global, "float max(float, float)"},
    {"", Kind::Global, "int rand()"},
    {"", Kind::Global, "uint blend_colours(uint, uint, float)"},
    {"", Kind::Global, "float lerp(float, float, float)"},
    {"", Kind::Global, "vec2 lerp(const vec2 &in, const vec2 &in, float)"},
    {"", Kind::Global, "vec3 lerp(const vec3 &in, const vec3 &in, float)"},
    {"", Kind::Global, "camera lerp(const camera &in, const camera &in, float)"},
    {"", Kind::Global, "qo_rectangle lerp(const qo_rectangle &in, const qo_rectangle &in, float)"},
    {"", Kind::Global, "uint hex_to_int(const string &in)"},
    {"", Kind::Global, "string int_to_hex(uint)"},
    {"", Kind::Global, "float point_distance(float,float,float,float)"},
    {"", Kind::Global, "float point_angle(float,float,float,float)"},
    {"", Kind::Global, "float lengthdir_x(float,float)"},
    {"", Kind::Global, "float lengthdir_y(float,float)"},

    // Maths add-on.
    {"", Kind::Global, "float cos(float)"},
    {"", Kind::Global, "float sin(float)"},
    {"", Kind::Global, "float tan(float)"},
    {"", Kind::Global, "float acos(float)"},
    {"", Kind::Global, "float asin(float)"},
    {"", Kind::Global, "float atan(float)"},
    {"", Kind::Global, "float atan2(float,float)"},
    {"", Kind::Global, "float cosh(float)"},
    {"", Kind::Global, "float sinh(float)"},
    {"", Kind::Global, "float tanh(float)"},
    {"", Kind::Global, "float log(float)"},
    {"", Kind::Global, "float log10(float)"},
    {"", Kind::Global, "float pow(float, float)"},
    {"", Kind::Global, "float sqrt(float)"},
    {"", Kind::Global, "float ceil(float)"},
    {"", Kind::Global, "float abs(float)"},
    {"", Kind::Global, "float floor(float)"},
    {"", Kind::Global, "float fraction(float)"},

    // String globals and the string utilities.
    {"", Kind::Global, "string formatInt(int64 val, const string &in options, uint width = 0)"},
    {"", Kind::Global, "string formatFloat(double val, const string &in options, uint width = 0, uint precision = 0)"},
    {"", Kind::Global, "int64 parseInt(const string &in, uint base = 10, uint &out byteCount = 0)"},
    {"", Kind::Global, "double parseFloat(const string &in, uint &out byteCount = 0)"},
    {"", Kind::Global, "string join(const array<string> &in, const string &in)"},

    // Input.
    {"", Kind::Global, "bool keyboard_check(uint)"},
    {"", Kind::Global, "bool keyboard_check_pressed(uint)"},
    {"", Kind::Global, "bool keyboard_check_released(uint)"},
    {"", Kind::Global, "bool keyboard_double_tap(uint)"},
    {"", Kind::Global, "uint get_current_input()"},
    {"", Kind::Global, "void remove_key_press(uint)"},
    {"", Kind::Global, "bool mouse_check(uint8)"},
    {"", Kind::Global, "bool mouse_check_pressed(uint8)"},
    {"", Kind::Global, "bool mouse_check_released(uint8)"},
    {"", Kind::Global, "int mouse_scroll()"},
    {"", Kind::Global, "vec2 get_mouse_position()"},
    {"", Kind::Global, "float get_mouse_x()"},
    {"", Kind::Global, "float get_mouse_y()"},
    {"", Kind::Global, "void set_input_main()"},
    {"", Kind::Global, "void set_input_game()"},
    {"", Kind::Global, "void update_input()"},
    {"", Kind::Global, "void update_input_end()"},

    // Renderer, render scenes, sprite buffers and screenshots.
    {"", Kind::Global, "void add_scene_to_renderer(qo_render_scene@)"},
    {"", Kind::Global, "int get_screen_width()"},
    {"", Kind::Global, "int get_screen_height()"},
    {"", Kind::Global, "void set_background_colour(uint)"},
    {"", Kind::Global, "void save_screenshot()"},
    {"", Kind::Global, "void load_screenshot_main(const string &in, uint)"},
    {"", Kind::Global, "void load_screenshot_download(const string &in, uint)"},
    {"", Kind::Global, "void load_screenshot_dlc(const string &in, uint)"},
    {"", Kind::Global, "void load_screenshot_user(const string &in, uint)"},
    {"", Kind::Global, "void set_sprite_buffer_scale(const string &in, uint)"},
    {"", Kind::Global, "void create_sprite_buffer(const string &in, uint, uint, uint)"},
    {"", Kind::Global, "void build_virtual_texture_space()"},
    {"", Kind::Global, "void unload_sprite_set(const string &in)"},

    // Audio.
    {"", Kind::Global, "void load_sound(const string &in, const string &in)"},
    {"", Kind::Global, "void load_stream(const string &in, const string &in, uint)"},
    {"", Kind::Global, "qo_sound@ play_sound_global(const string &in, bool, float)"},
    {"", Kind::Global, "qo_sound@ play_stream_global(const string &in, uint, bool, float)"},
    {"", Kind::Global, "void set_volume_sfx(float)"},
    {"", Kind::Global, "void set_volume_music(float)"},

    // vec2
    {"vec2", Kind::Property, "float x"},
    {"vec2", Kind::Property, "float y"},
    {"vec2", Kind::Construct, "void f()"},
    {"vec2", Kind::Construct, "void f(const vec2 &in)"},
    {"vec2", Kind::Construct, "void f(float, float)"},
    {"vec2", Kind::Method, "vec2 &opAddAssign(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 &opSubAssign(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 &opMulAssign(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 &opDivAssign(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 &opMulAssign(float)"},
    {"vec2", Kind::Method, "vec2 &opDivAssign(float)"},
    {"vec2", Kind::Method, "vec2 opAdd(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 opSub(const vec2 &in)"},
    {"vec2", Kind::Method, "vec2 opMul(const float) const"},
    {"vec2", Kind::Method, "vec2 opMul_r(const float)"},
    {"vec2", Kind::Method, "vec2 opDiv(const float)"},
    {"vec2", Kind::Method, "float length() const"},

    // vec3
    {"vec3", Kind::Property, "float x"},
    {"vec3", Kind::Property, "float y"},
    {"vec3", Kind::Property, "float z"},
    {"vec3", Kind::Construct, "void f()"},
    {"vec3", Kind::Construct, "void f(const vec3 &in)"},
    {"vec3", Kind::Construct, "void f(float, float, float)"},
    {"vec3", Kind::Method, "vec3 &opAddAssign(const vec3 &in)"},
    {"vec3", Kind::Method, "vec3 &opSubAssign(const vec3 &in)"},
    {"vec3", Kind::Method, "vec3 &opMulAssign(const vec3 &in)"},
    {"vec3", Kind::Method, "vec3 &opMulAssign(float)"},
    {"vec3", Kind::Method, "vec3 &opDivAssign(const vec3 &in)"},
    {"vec3", Kind::Method, "vec3 &opDivAssign(float)"},
    {"vec3", Kind::Method, "vec3 opAdd(const vec3 &in) const"},
    {"vec3", Kind::Method, "vec3 opSub(const vec3 &in) const"},
    {"vec3", Kind::Method, "vec3 opMul(float) const"},
    {"vec3", Kind::Method, "vec3 opMul_r(float) const"},
    {"vec3", Kind::Method, "vec3 opDiv(float) const"},
    {"vec3", Kind::Method, "float length() const"},

    // vec4
    {"vec4", Kind::Property, "float x"},
    {"vec4", Kind::Property, "float y"},
    {"vec4", Kind::Property, "float z"},
    {"vec4", Kind::Property, "float w"},
    {"vec4", Kind::Construct, "void f()"},
    {"vec4", Kind::Construct, "void f(const vec4 &in)"},
    {"vec4", Kind::Construct, "void f(float, float, float, float)"},
    {"vec4", Kind::Method, "vec4 &opAddAssign(const vec4 &in)"},
    {"vec4", Kind::Method, "vec4 &opSubAssign(const vec4 &in)"},
    {"vec4", Kind::Method, "vec4 &opMulAssign(const vec4 &in)"},
    {"vec4", Kind::Method, "vec4 &opMulAssign(float)"},
    {"vec4", Kind::Method, "vec4 &opDivAssign(const vec4 &in)"},
    {"vec4", Kind::Method, "vec4 &opDivAssign(float)"},
    {"vec4", Kind::Method, "vec4 opAdd(const vec4 &in) const"},
    {"vec4", Kind::Method, "vec4 opSub(const vec4 &in) const"},
    {"vec4", Kind::Method, "vec4 opMul(const float)"},
    {"vec4", Kind::Method, "vec4 opMul_r(const float)"},
    {"vec4", Kind::Method, "vec4 opDiv(const float)"},
    {"vec4", Kind::Method, "float length() const"},
    {"vec4", Kind::Method, "qo_colour to_colour() const"},

    // matrix2x2, qo_transform, camera: properties only.
    {"matrix2x2", Kind::Property, "float xx"},
    {"matrix2x2", Kind::Property, "float xy"},
    {"matrix2x2", Kind::Property, "float yx"},
    {"matrix2x2", Kind::Property, "float yy"},
    {"qo_transform", Kind::Property, "vec2 position"},
    {"qo_transform", Kind::Property, "matrix2x2 matrix"},
    {"camera", Kind::Property, "float x"},
    {"camera", Kind::Property, "float y"},
    {"camera", Kind::Property, "float zoom"},
    {"camera", Kind::Property, "float rotation"},

    // qo_rectangle
    {"qo_rectangle", Kind::Property, "float top"},
    {"qo_rectangle", Kind::Property, "float left"},
    {"qo_rectangle", Kind::Property, "float bottom"},
    {"qo_rectangle", Kind::Property, "float right"},
    {"qo_rectangle", Kind::Construct, "void f()"},
    {"qo_rectangle", Kind::Construct, "void f(const qo_rectangle &in)"},
    {"qo_rectangle", Kind::Construct, "void f(float, float, float, float)"},
    {"qo_rectangle", Kind::Method, "float get_width()"},
    {"qo_rectangle", Kind::Method, "float get_height()"},
    {"qo_rectangle", Kind::Method, "bool is_point_inside(const vec2 &in)"},

    // qo_colour: each channel reads and writes its own byte, through accessors.
    {"qo_colour", Kind::Property, "float a"},
    {"qo_colour", Kind::Property, "float r"},
    {"qo_colour", Kind::Property, "float g"},
    {"qo_colour", Kind::Property, "float b"},
    {"qo_colour", Kind::Method, "uint to_uint() const"},
    {"qo_colour", Kind::Method, "vec4 to_vec4() const"},

    // qo_time
    {"qo_time", Kind::Property, "uint minutes"},
    {"qo_time", Kind::Property, "uint seconds"},
    {"qo_time", Kind::Property, "uint milliseconds"},
    {"qo_time", Kind::Construct, "void f(float)"},
    {"qo_time", Kind::Method, "void set_time_seconds(float)"},

    // colour_xform
    {"colour_xform", Kind::Property, "uint colour"},
    {"colour_xform", Kind::Property, "uint old_colour"},
    {"colour_xform", Kind::Property, "float r"},
    {"colour_xform", Kind::Property, "float g"},
    {"colour_xform", Kind::Property, "float b"},
    {"colour_xform", Kind::Property, "float h"},
    {"colour_xform", Kind::Property, "float s"},
    {"colour_xform", Kind::Property, "float l"},
    {"colour_xform", Kind::Method, "void update_from_colour() const"},
    {"colour_xform", Kind::Method, "void update_from_rgb() const"},
    {"colour_xform", Kind::Method, "void update_from_hsl() const"},
    {"colour_xform", Kind::Method, "float get_hue_from_rgb(float, float, float) const"},
    {"colour_xform", Kind::Method, "vec4 get_colour_from_hue(float) const"},
    {"colour_xform", Kind::Method, "vec4 get_colour_from_rgb(float, float, float) const"},
    {"colour_xform", Kind::Method, "vec4 get_colour_from_hsl(float, float, float) const"},

    // array<T>, checked on its int instance.
    {"array<int>", Kind::Factory, "array<int>@ f()"},
    {"array<int>", Kind::Factory, "array<int>@ f(uint)"},
    {"array<int>", Kind::Factory, "array<int>@ f(uint, const int &in)"},
    {"array<int>", Kind::Method, "int &opIndex(uint)"},
    {"array<int>", Kind::Method, "const int &opIndex(uint) const"},
    {"array<int>", Kind::Method, "array<int> &opAssign(const array<int>&in)"},
    {"array<int>", Kind::Method, "void insertAt(uint, const int&in)"},
    {"array<int>", Kind::Method, "void insert(uint, const int&in)"},
    {"array<int>", Kind::Method, "void removeAt(uint)"},
    {"array<int>", Kind::Method, "void erase(uint)"},
    {"array<int>", Kind::Method, "void insertLast(const int&in)"},
    {"array<int>", Kind::Method, "void push_back(const int&in)"},
    {"array<int>", Kind::Method, "void removeLast()"},
    {"array<int>", Kind::Method, "void pop_back()"},
    {"array<int>", Kind::Method, "uint length() const"},
    {"array<int>", Kind::Method, "uint get_length() const"},
    {"array<int>", Kind::Method, "uint size() const"},
    {"array<int>", Kind::Method, "void reserve(uint)"},
    {"array<int>", Kind::Method, "void resize(uint)"},
    {"array<int>", Kind::Method, "void set_length(uint)"},
    {"array<int>", Kind::Method, "void sortAsc()"},
    {"array<int>", Kind::Method, "void sortAsc(uint, uint)"},
    {"array<int>", Kind::Method, "void sortDesc()"},
    {"array<int>", Kind::Method, "void sortDesc(uint, uint)"},
    {"array<int>", Kind::Method, "void reverse()"},
    {"array<int>", Kind::Method, "int find(const int&in) const"},
    {"array<int>", Kind::Method, "int find(uint, const int&in) const"},
    {"array<int>", Kind::Method, "bool opEquals(const array<int>&in) const"},
    {"array<int>", Kind::Method, "bool isEmpty() const"},
    {"array<int>", Kind::Method, "bool empty() const"},

    // string
    {"string", Kind::Construct, "void f()"},
    {"string", Kind::Construct, "void f(const string &in)"},
    {"string", Kind::Method, "string &opAssign(const string &in)"},
    {"string", Kind::Method, "string &opAddAssign(const string &in)"},
    {"string", Kind::Method, "bool opEquals(const string &in) const"},
    {"string", Kind::Method, "int opCmp(const string &in) const"},
    {"string", Kind::Method, "string opAdd(const string &in) const"},
    {"string", Kind::Method, "uint length() const"},
    {"string", Kind::Method, "uint get_length() const"},
    {"string", Kind::Method, "uint size() const"},
    {"string", Kind::Method, "void resize(uint)"},
    {"string", Kind::Method, "void set_length(uint)"},
    {"string", Kind::Method, "bool isEmpty() const"},
    {"string", Kind::Method, "bool empty() const"},
    {"string", Kind::Method, "uint8 &opIndex(uint)"},
    {"string", Kind::Method, "const uint8 &opIndex(uint) const"},
    {"string", Kind::Method, "string &opAssign(double)"},
    {"string", Kind::Method, "string &opAddAssign(double)"},
    {"string", Kind::Method, "string opAdd(double) const"},
    {"string", Kind::Method, "string opAdd_r(double) const"},
    {"string", Kind::Method, "string &opAssign(int)"},
    {"string", Kind::Method, "string &opAddAssign(int)"},
    {"string", Kind::Method, "string opAdd(int) const"},
    {"string", Kind::Method, "string opAdd_r(int) const"},
    {"string", Kind::Method, "string &opAssign(uint)"},
    {"string", Kind::Method, "string &opAddAssign(uint)"},
    {"string", Kind::Method, "string opAdd(uint) const"},
    {"string", Kind::Method, "string opAdd_r(uint) const"},
    {"string", Kind::Method, "string &opAssign(bool)"},
    {"string", Kind::Method, "string &opAddAssign(bool)"},
    {"string", Kind::Method, "string opAdd(bool) const"},
    {"string", Kind::Method, "string opAdd_r(bool) const"},
    {"string", Kind::Method, "string substr(uint start = 0, int count = -1) const"},
    {"string", Kind::Method, "int findFirst(const string &in, uint start = 0) const"},
    {"string", Kind::Method, "int find(const string &in, uint start = 0) const"},
    {"string", Kind::Method, "int findLast(const string &in, int start = -1) const"},
    {"string", Kind::Method, "int rfind(const string &in, int start = -1) const"},
    {"string", Kind::Method, "array<string>@ split(const string &in) const"},

    // qo_render_scene
    {"qo_render_scene", Kind::Factory, "qo_render_scene@ f(uint, uint)"},
    {"qo_render_scene", Kind::Method, "void draw_rectangle(uint, uint, float, float, float, float, float, uint)"},
    {"qo_render_scene", Kind::Method, "void draw_line(uint, uint, float, float, float, float, float, uint)"},
    {"qo_render_scene", Kind::Method, "void draw_gradient(uint, uint, float, float, float, float, uint, uint, uint, uint)"},
    {"qo_render_scene", Kind::Method, "void draw_gradient_dithered(uint, uint, float, float, float, float, uint, uint, uint, uint)"},
    {"qo_render_scene", Kind::Method, "void draw_rectangle_glass(uint, uint, float, float, float, float, float, uint)"},
    {"qo_render_scene", Kind::Method, "void update_glass_texture(uint, uint)"},
    {"qo_render_scene", Kind::Method, "void begin_trail(uint, uint)"},
    {"qo_render_scene", Kind::Method, "void end_trail()"},

    // qo_particle_engine
    {"qo_particle_engine", Kind::Factory, "qo_particle_engine@ f(qo_render_scene@, qo_audio_scene@, qo_fluid@, const string &in)"},
    {"qo_particle_engine", Kind::Method, "void update(float, vec2, float)"},
    {"qo_particle_engine", Kind::Method, "void draw(float)"},
    {"qo_particle_engine", Kind::Method, "void enable_wind(bool)"},
    {"qo_particle_engine", Kind::Method, "void purge()"},
    {"qo_particle_engine", Kind::Method, "void add_sprite_set(const string &in)"},
    {"qo_particle_engine", Kind::Method, "qo_particle_emitter@ add_emitter(float, float, float, float, uint, uint, int)"},
    {"qo_particle_engine", Kind::Method, "qo_particle_emitter@ get_emitter_at(uint)"},
    {"qo_particle_engine", Kind::Method, "uint get_emitter_count()"},
    {"qo_particle_engine", Kind::Method, "uint get_type_count()"},
    {"qo_particle_engine", Kind::Method, "uint get_global_count()"},
    {"qo_particle_engine", Kind::Method, "void load_particles()"},
    {"qo_particle_engine", Kind::Method, "void save_particles()"},
    {"qo_particle_engine", Kind::Method, "void load_emitters()"},
    {"qo_particle_engine", Kind::Method, "void save_emitters()"},
    {"qo_particle_engine", Kind::Method, "qo_particle_type@ get_particle_type_at(uint)"},
    {"qo_particle_engine", Kind::Method, "qo_particle_type@ get_particle_type(uint)"},
    {"qo_particle_engine", Kind::Method, "qo_particle_type@ add_particle_type_id(uint)"},
    {"qo_particle_engine", Kind::Method, "qo_particle_type@ add_particle_type()"},
    {"qo_particle_engine", Kind::Method, "qo_global_emitter@ get_global_emitter_id(uint)"},
    {"qo_particle_engine", Kind::Method, "qo_global_emitter@ get_global_emitter_name(const string &in)"},
    {"qo_particle_engine", Kind::Method, "qo_global_emitter@ add_global_emitter_id(const string &in, uint)"},
    {"qo_particle_engine", Kind::Method, "qo_global_emitter@ add_global_emitter(const string &in)"},
    {"qo_particle_engine", Kind::Method, "qo_global_emitter@ get_global_at(uint)"},

    // qo_particle_emitter
    {"qo_particle_emitter", Kind::Method, "float get_x()"},
    {"qo_particle_emitter", Kind::Method, "float get_y()"},
    {"qo_particle_emitter", Kind::Method, "float get_rotation()"},
    {"qo_particle_emitter", Kind::Method, "float get_width()"},
    {"qo_particle_emitter", Kind::Method, "float get_height()"},
    {"qo_particle_emitter", Kind::Method, "float get_start_x()"},
    {"qo_particle_emitter", Kind::Method, "float get_start_y()"},
    {"qo_particle_emitter", Kind::Method, "void set_position(float, float)"},
    {"qo_particle_emitter", Kind::Method, "void set_size(float, float)"},
    {"qo_particle_emitter", Kind::Method, "void set_rotation(float)"},
    {"qo_particle_emitter", Kind::Method, "void set_layer(uint, uint)"},
    {"qo_particle_emitter", Kind::Method, "bool get_dead()"},
    {"qo_particle_emitter", Kind::Method, "void set_dead(bool)"},
    {"qo_particle_emitter", Kind::Method, "qo_global_emitter@ get_global_emitter()"},

    // qo_global_emitter
    {"qo_global_emitter", Kind::Method, "uint get_id()"},
    {"qo_global_emitter", Kind::Method, "string get_name()"},
    {"qo_global_emitter", Kind::Method, "bool get_burst()"},
    {"qo_global_emitter", Kind::Method, "void set_burst(bool)"},
    {"qo_global_emitter", Kind::Method, "uint get_emitter_count()"},
    {"qo_global_emitter", Kind::Method, "void add_particle_type(qo_particle_type@)"},
    {"qo_global_emitter", Kind::Method, "void remove_at(uint)"},
    {"qo_global_emitter", Kind::Method, "qo_particle_type@ get_particle_type_at(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_density(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_density_add(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_direction(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_direction_add(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_speed(uint)"},
    {"qo_global_emitter", Kind::Method, "float get_speed_add(uint)"},
    {"qo_global_emitter", Kind::Method, "void set_density(uint, float)"},
    {"qo_global_emitter", Kind::Method, "void set_density_add(uint, float)"},
    {"qo_global_emitter", Kind::Method, "void set_direction(uint, float)"},
    {"qo_global_emitter", Kind::Method, "void set_direction_add(uint, float)"},
    {"qo_global_emitter", Kind::Method, "void set_speed(uint, float)"},
    {"qo_global_emitter", Kind::Method, "void set_speed_add(uint, float)"},

    // qo_particle_type
    {"qo_particle_type", Kind::Property, "float life"},
    {"qo_particle_type", Kind::Property, "float life_add"},
    {"qo_particle_type", Kind::Property, "float frame"},
    {"qo_particle_type", Kind::Property, "float frame_add"},
    {"qo_particle_type", Kind::Property, "float frame_speed"},
    {"qo_particle_type", Kind::Property, "float frame_speed_add"},
    {"qo_particle_type", Kind::Property, "bool loop_animation"},
    {"qo_particle_type", Kind::Property, "float rotation"},
    {"qo_particle_type", Kind::Property, "float rotation_add"},
    {"qo_particle_type", Kind::Property, "float rotation_speed"},
    {"qo_particle_type", Kind::Property, "float rotation_speed_add"},
    {"qo_particle_type", Kind::Property, "float scale"},
    {"qo_particle_type", Kind::Property, "float scale_add"},
    {"qo_particle_type", Kind::Property, "float x_scale"},
    {"qo_particle_type", Kind::Property, "float x_scale_add"},
    {"qo_particle_type", Kind::Property, "float y_scale"},
    {"qo_particle_type", Kind::Property, "float y_scale_add"},
    {"qo_particle_type", Kind::Property, "float x_scale_end"},
    {"qo_particle_type", Kind::Property, "float x_scale_end_add"},
    {"qo_particle_type", Kind::Property, "float y_scale_end"},
    {"qo_particle_type", Kind::Property, "float y_scale_end_add"},
    {"qo_particle_type", Kind::Property, "float x_friction"},
    {"qo_particle_type", Kind::Property, "float y_friction"},
    {"qo_particle_type", Kind::Property, "float wind_scale"},
    {"qo_particle_type", Kind::Property, "float wind_scale_add"},
    {"qo_particle_type", Kind::Property, "float gravity"},
    {"qo_particle_type", Kind::Property, "float gravity_direction"},
    {"qo_particle_type", Kind::Property, "bool flip_x"},
    {"qo_particle_type", Kind::Property, "bool flip_y"},
    {"qo_particle_type", Kind::Property, "bool collision_tile"},
    {"qo_particle_type", Kind::Property, "uint tile_emitter"},
    {"qo_particle_type", Kind::Property, "uint hitable_emitter"},
    {"qo_particle_type", Kind::Property, "uint hitbox_emitter"},
    {"qo_particle_type", Kind::Method, "uint get_sprite_count()"},
    {"qo_particle_type", Kind::Method, "void add_sprite(const string &in)"},
    {"qo_particle_type", Kind::Method, "void remove_sprite_at(uint)"},
    {"qo_particle_type", Kind::Method, "string get_sprite_name_at(uint)"},

    // qo_fluid
    {"qo_fluid", Kind::Method, "float get_velocity_diffusion()"},
    {"qo_fluid", Kind::Method, "float get_pressure_diffusion()"},
    {"qo_fluid", Kind::Method, "float get_velocity_friction_a()"},
    {"qo_fluid", Kind::Method, "float get_velocity_friction_b()"},
    {"qo_fluid", Kind::Method, "float get_velocity_friction_c()"},
    {"qo_fluid", Kind::Method, "float get_vorticity()"},
    {"qo_fluid", Kind::Method, "float get_pressure_accelleration()"},
    {"qo_fluid", Kind::Method, "float get_velocity_advection()"},
    {"qo_fluid", Kind::Method, "float get_pressure_advection()"},
    {"qo_fluid", Kind::Method, "void set_velocity_diffusion(float)"},
    {"qo_fluid", Kind::Method, "void set_pressure_diffusion(float)"},
    {"qo_fluid", Kind::Method, "void set_velocity_friction_a(float)"},
    {"qo_fluid", Kind::Method, "void set_velocity_friction_b(float)"},
    {"qo_fluid", Kind::Method, "void set_velocity_friction_c(float)"},
    {"qo_fluid", Kind::Method, "void set_vorticity(float)"},
    {"qo_fluid", Kind::Method, "void set_pressure_accelleration(float)"},
    {"qo_fluid", Kind::Method, "void set_velocity_advection(float)"},
    {"qo_fluid", Kind::Method, "void set_pressure_advection(float)"},
    {"qo_fluid", Kind::Method, "void update(float)"},
    {"qo_fluid", Kind::Method, "void add_velocity(float,float, const vec2 &in, float)"},
    {"qo_fluid", Kind::Method, "void load()"},
    {"qo_fluid", Kind::Method, "void save()"},

    // qo_font_builder
    {"qo_font_builder", Kind::Factory, "qo_font_builder@ f()"},
    {"qo_font_builder", Kind::Method, "void add_font(const string &in, const string &in, uint)"},
    {"qo_font_builder", Kind::Method, "void build_font()"},

    // qo_text_field
    {"qo_text_field", Kind::Factory, "qo_text_field@ f()"},
    {"qo_text_field", Kind::Method, "void set_text(const string &in)"},
    {"qo_text_field", Kind::Method, "string get_text()"},
    {"qo_text_field", Kind::Method, "void set_font(const string &in, uint)"},
    {"qo_text_field", Kind::Method, "void set_colour(uint)"},
    {"qo_text_field", Kind::Method, "void set_width(uint)"},
    {"qo_text_field", Kind::Method, "void set_align(uint)"},
    {"qo_text_field", Kind::Method, "void set_align_v(uint)"},
    {"qo_text_field", Kind::Method, "uint get_width()"},
    {"qo_text_field", Kind::Method, "uint get_text_width()"},
    {"qo_text_field", Kind::Method, "uint get_text_height()"},
    {"qo_text_field", Kind::Method, "void draw(qo_render_scene@, uint, uint, float, float)"},
    {"qo_text_field", Kind::Method, "void draw(qo_render_scene@, uint, uint, float, float, float, float, float)"},
    {"qo_text_field", Kind::Method, "void draw_count(qo_render_scene@, uint, uint, float, float, uint)"},

    // qo_sprite_builder
    {"qo_sprite_builder", Kind::Factory, "qo_sprite_builder@ f(const string &in)"},
    {"qo_sprite_builder", Kind::Method, "void set_path(const string &in)"},
    {"qo_sprite_builder", Kind::Method, "void add(int, int, const string &in)"},
    {"qo_sprite_builder", Kind::Method, "void add_force_length(int, int, const string &in, uint)"},
    {"qo_sprite_builder", Kind::Method, "void add_tile(int)"},
    {"qo_sprite_builder", Kind::Method, "void add_filth()"},
    {"qo_sprite_builder", Kind::Method, "void build()"},

    // qo_entity_sprites
    {"qo_entity_sprites", Kind::Construct, "void f()"},
    {"qo_entity_sprites", Kind::Method, "void cache(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "void add_sprite_set(const string &in, float)"},
    {"qo_entity_sprites", Kind::Method, "void set_buffer(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "uint get_tile_count(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "uint get_sprite_count(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "uint get_palette_count(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "int get_animation_length(const string &in)"},
    {"qo_entity_sprites", Kind::Method, "qo_rectangle get_sprite_rect(const string &in, uint)"},
    {"qo_entity_sprites", Kind::Method, "string get_sprite_name(const string &in, uint)"},
    {"qo_entity_sprites", Kind::Method, "void draw(qo_render_scene@, uint, uint, const string &in, uint, uint, float, float, float, float, float, uint)"},
    {"qo_entity_sprites", Kind::Method, "void draw_trail_sprite(qo_render_scene@, const string &in, uint, uint, float, float, float, float, float, float, float, float)"},
    {"qo_entity_sprites", Kind::Method, "void add_sprite(const string &in, float)"},
    {"qo_entity_sprites", Kind::Method, "void update_sprite(const string &in, float)"},
    {"qo_entity_sprites", Kind::Method, "void remove_sprite(const string &in)"},

    // Replay values.
    {"replay_state", Kind::Property, "int x_intent"},
    {"replay_state", Kind::Property, "int y_intent"},
    {"replay_state", Kind::Property, "int jump_intent"},
    {"replay_state", Kind::Property, "int dash_intent"},
    {"replay_state", Kind::Property, "int fall_intent"},
    {"replay_state", Kind::Property, "int light_intent"},
    {"replay_state", Kind::Property, "int heavy_intent"},
    {"replay_frame", Kind::Property, "uint is_valid"},
    {"replay_frame", Kind::Property, "uint frame"},
    {"replay_frame", Kind::Property, "int x"},
    {"replay_frame", Kind::Property, "int y"},
    {"replay_frame", Kind::Property, "int x_speed"},
    {"replay_frame", Kind::Property, "int y_speed"},

    // qo_sound (no factory)
    {"qo_sound", Kind::Method, "void stop()"},
    {"qo_sound", Kind::Method, "float get_time()"},
    {"qo_sound", Kind::Method, "void set_position(float x, float y)"},
    {"qo_sound", Kind::Method, "void set_volume(float v)"},
    {"qo_sound", Kind::Method, "float get_volume()"},
    {"qo_sound", Kind::Method, "string get_sound_name()"},

    // qo_audio_scene (no factory)
    {"qo_audio_scene", Kind::Method, "qo_sound@ play_sound(const string &in, float, float, bool, float, bool)"},
    {"qo_audio_scene", Kind::Method, "qo_sound@ play_stream(const string &in, uint, float, float, bool, float)"},
    {"qo_audio_scene", Kind::Method, "void update_sounds(float, const vec3 &in, const vec3 &in)"},

    // Online requests, score rows and accounts.
    {"qo_http_request", Kind::Factory, "qo_http_request@ f(const string &in)"},
    {"qo_http_request", Kind::Method, "int submit()"},
    {"qo_http_request", Kind::Method, "void add_var(const string &in, const string &in)"},
    {"qo_http_request", Kind::Method, "int get_state()"},
    {"qo_http_request", Kind::Method, "string get_result_string()"},
    {"qo_http_request", Kind::Method, "string get_error_string()"},
    {"qo_http_request", Kind::Method, "uint parse_vorne_login()"},
    {"qo_http_request", Kind::Method, "uint parse_vorne_register()"},
    {"qo_http_request", Kind::Method, "uint parse_score_list()"},
    {"qo_http_request", Kind::Method, "uint get_score_count_ss()"},
    {"qo_http_request", Kind::Method, "uint get_score_count_ss_user()"},
    {"qo_http_request", Kind::Method, "uint get_score_count_speed()"},
    {"qo_http_request", Kind::Method, "uint get_score_count_speed_user()"},
    {"qo_http_request", Kind::Method, "uint get_score_count_total()"},
    {"qo_http_request", Kind::Method, "uint get_rank_ss()"},
    {"qo_http_request", Kind::Method, "uint get_rank_speed()"},
    {"qo_http_request", Kind::Method, "http_score get_score_at_ss(uint)"},
    {"qo_http_request", Kind::Method, "http_score get_score_at_ss_user(uint)"},
    {"qo_http_request", Kind::Method, "http_score get_score_at_speed(uint)"},
    {"qo_http_request", Kind::Method, "http_score get_score_at_speed_user(uint)"},
    {"http_score", Kind::Construct, "void f()"},
    {"http_score", Kind::Property, "string user_name"},
    {"http_score", Kind::Property, "uint rank"},
    {"http_score", Kind::Property, "uint user_uid"},
    {"http_score", Kind::Property, "uint replay_uid"},
    {"http_score", Kind::Property, "uint time"},
    {"http_score", Kind::Property, "uint8 score1"},
    {"http_score", Kind::Property, "uint8 score2"},
    {"http_score", Kind::Property, "uint score_uid"},
    {"http_score", Kind::Property, "uint character_id"},
    {"", Kind::Global, "string encrypt_password(const string &in)"},
    {"", Kind::Global, "string decrypt_password(const string &in)"},
    {"", Kind::Global, "void guest_login()"},
    {"", Kind::Global, "void complete_vorne_login()"},
    {"", Kind::Global, "void initialise_login_request(qo_http_request@, const string &in, const string &in)"},
    {"", Kind::Global, "void initialise_register_request(qo_http_request@, const string &in, const string &in, const string &in)"},
    // qo_scene (entity registration)
    {"qo_scene", Kind::Factory, "qo_scene@ f(uint, uint, const string &in)"},
    {"qo_scene", Kind::Method, "void set_layer_scale(uint, float)"},
    {"qo_scene", Kind::Method, "float get_layer_scale(uint)"},
    {"qo_scene", Kind::Method, "void set_layer_fog(uint, uint)"},
    {"qo_scene", Kind::Method, "void set_layer_visible(uint, bool)"},
    {"qo_scene", Kind::Method, "float get_star_scale_top()"},
    {"qo_scene", Kind::Method, "float get_star_scale_middle()"},
    {"qo_scene", Kind::Method, "float get_star_scale_bottom()"},
    {"qo_scene", Kind::Method, "float get_star_gradient_middle()"},
    {"qo_scene", Kind::Method, "void set_star_scale_top(float)"},
    {"qo_scene", Kind::Method, "void set_star_scale_middle(float)"},
    {"qo_scene", Kind::Method, "void set_star_scale_bottom(float)"},
    {"qo_scene", Kind::Method, "void set_star_gradient_middle(float)"},
    {"qo_scene", Kind::Method, "qo_audio_scene@ get_audio_scene()"},
    {"qo_scene", Kind::Method, "qo_render_scene@ get_render_scene()"},
    {"qo_scene", Kind::Method, "qo_fluid@ get_fluid_wind()"},
    {"qo_scene", Kind::Method, "int32 get_filth_change_count()"},
    {"qo_scene", Kind::Method, "int32 get_filth_change_index(int)"},
    {"qo_scene", Kind::Method, "vec2 get_filth_change_position(int)"},
    {"qo_scene", Kind::Method, "camera get_camera()"},
    {"qo_scene", Kind::Method, "void set_camera(camera)"},
    {"qo_scene", Kind::Method, "void set_particle_engine(qo_particle_engine@)"},
    {"qo_scene", Kind::Method, "void add_prop(qo_prop@)"},
    {"qo_scene", Kind::Method, "void remove_prop(qo_prop@)"},
    {"qo_scene", Kind::Method, "void add_entity(qo_entity@, int)"},
    {"qo_scene", Kind::Method, "void remove_entity(qo_entity@)"},
    {"qo_scene", Kind::Method, "int prepare_all()"},
    {"qo_scene", Kind::Method, "int prepare_step()"},
    {"qo_scene", Kind::Method, "int prepare_draw()"},
    {"qo_scene", Kind::Method, "entity_base@ get_prepared_element(int)"},

    // qo_entity
    {"qo_entity", Kind::Factory, "qo_entity@ f(entity_base@)"},
    {"qo_entity", Kind::Method, "int get_index()"},
    {"qo_entity", Kind::Method, "uint get_uid()"},
    {"qo_entity", Kind::Method, "void set_stream_step(bool)"},
    {"qo_entity", Kind::Method, "void set_stream_out(bool)"},
    {"qo_entity", Kind::Method, "void set_stream_persist(bool)"},

    // qo_prop
    {"qo_prop", Kind::Factory, "qo_prop@ f()"},
    {"qo_prop", Kind::Method, "float get_x()"},
    {"qo_prop", Kind::Method, "void set_x(float)"},
    {"qo_prop", Kind::Method, "float get_y()"},
    {"qo_prop", Kind::Method, "void set_y(float)"},
    {"qo_prop", Kind::Method, "float get_rotation()"},
    {"qo_prop", Kind::Method, "void set_rotation(float)"},
    {"qo_prop", Kind::Method, "float get_scale_x()"},
    {"qo_prop", Kind::Method, "void set_scale_x(float)"},
    {"qo_prop", Kind::Method, "float get_scale_y()"},
    {"qo_prop", Kind::Method, "void set_scale_y(float)"},
    {"qo_prop", Kind::Method, "uint get_prop_set()"},
    {"qo_prop", Kind::Method, "void set_prop_set(uint)"},
    {"qo_prop", Kind::Method, "uint get_prop_group()"},
    {"qo_prop", Kind::Method, "void set_prop_group(uint)"},
    {"qo_prop", Kind::Method, "uint get_prop_index()"},
    {"qo_prop", Kind::Method, "void set_prop_index(uint)"},
    {"qo_prop", Kind::Method, "uint get_palette()"},
    {"qo_prop", Kind::Method, "void set_palette(uint)"},
    {"qo_prop", Kind::Method, "uint get_layer_group()"},
    {"qo_prop", Kind::Method, "void set_layer_group(uint)"},
    {"qo_prop", Kind::Method, "uint get_layer_sub()"},
    {"qo_prop", Kind::Method, "void set_layer_sub(uint)"},
    {"qo_scene", Kind::Method, "int32 get_collision_rect(const qo_rectangle &in, uint)"},
    {"qo_scene", Kind::Method, "int32 get_prop_collision_rect(const qo_rectangle &in)"},
    {"qo_scene", Kind::Method, "qo_collision_shape@ add_collision(qo_entity@, const qo_rectangle &in, float, float, uint)"},
    {"qo_scene", Kind::Method, "int32 remove_collision(qo_entity@, uint)"},
    {"qo_scene", Kind::Method, "entity_base@ get_collision_index(int)"},
    {"qo_scene", Kind::Method, "qo_prop@ get_prop_collision_index(int)"},

    // qo_collision_shape
    {"qo_collision_shape", Kind::Method, "void update_rectangle(const qo_rectangle &in, float, float)"},
    {"qo_collision_shape", Kind::Method, "void set_type(uint)"},
    {"qo_collision_shape", Kind::Method, "uint get_type()"},
    {"qo_collision_shape", Kind::Method, "void remove()"},

    // qo_scene (scene registration)
    {"qo_scene", Kind::Method, "void update()"},
    {"qo_scene", Kind::Method, "void process_pending()"},
    {"qo_scene", Kind::Method, "void set_segment_level_uid(int, int, uint)"},
    {"qo_scene", Kind::Method, "uint get_segment_level_uid(int, int)"},
    {"qo_scene", Kind::Method, "level_stats get_level_stats(uint)"},
    {"qo_scene", Kind::Method, "void set_tile(int, int, uint, bool, int16, uint8, uint8, uint8)"},
    {"qo_scene", Kind::Method, "void set_tile(int, int, uint, tile_info)"},
    {"qo_scene", Kind::Method, "tile_info get_tile(int, int, uint)"},
    {"qo_scene", Kind::Method, "uint set_tile_filth(int, int, bool, bool, uint8, uint8, uint8, uint8)"},
    {"qo_scene", Kind::Method, "uint set_tile_filth(int, int, uint8, bool, bool, bool, bool, bool, bool)"},
    {"qo_scene", Kind::Method, "uint project_tile_filth(float, float, float, float, uint8, float, float, float, bool, bool)"},
    {"qo_scene", Kind::Method, "uint project_tile_filth(float, float, float, float, uint8, float, float, float, bool, bool, bool, bool, bool, bool)"},
    {"qo_scene", Kind::Method, "tile_filth get_tile_filth(int, int)"},
    {"qo_scene", Kind::Method, "void save_level()"},
    {"qo_scene", Kind::Method, "void load_level(const string &in)"},
    {"qo_scene", Kind::Method, "void load_level_download(const string &in)"},
    {"qo_scene", Kind::Method, "void load_level_user(const string &in)"},
    {"qo_scene", Kind::Method, "void load_level_dlc(const string &in)"},
    {"qo_scene", Kind::Method, "void reload_level()"},
    {"qo_scene", Kind::Method, "void save_backup()"},
    {"qo_scene", Kind::Method, "void load_backup()"},
    {"qo_scene", Kind::Method, "void save_checkpoint(bool, const string &in)"},
    {"qo_scene", Kind::Method, "void load_checkpoint()"},
    {"qo_scene", Kind::Method, "void load_save_game(const string &in)"},
    {"qo_scene", Kind::Method, "void replay_start_recording(uint, const string &in)"},
    {"qo_scene", Kind::Method, "void replay_finish_recording()"},
    {"qo_scene", Kind::Method, "void replay_start_playback()"},
    {"qo_scene", Kind::Method, "void replay_next_frame()"},
    {"qo_scene", Kind::Method, "replay_state replay_get_state()"},
    {"qo_scene", Kind::Method, "void replay_set_state(const replay_state &in)"},
    {"qo_scene", Kind::Method, "uint replay_get_uid(uint)"},
    {"qo_scene", Kind::Method, "void replay_add_frame(uint, const replay_frame &in)"},
    {"qo_scene", Kind::Method, "replay_frame replay_get_frame(uint)"},
    {"qo_scene", Kind::Method, "string replay_get_user_name()"},
    {"qo_scene", Kind::Method, "string replay_get_level_name()"},
    {"qo_scene", Kind::Method, "uint replay_get_character()"},
    {"qo_scene", Kind::Method, "void replay_initialise_request(qo_http_request@)"},
    {"qo_scene", Kind::Method, "uint replay_load_from_request(qo_http_request@)"},
    {"qo_scene", Kind::Method, "int prepare_step_initialise()"},
    {"qo_scene", Kind::Method, "int prepare_step_stream_out()"},
    {"qo_scene", Kind::Method, "void add_entity_streaming(qo_entity@, bool)"},
    {"qo_scene", Kind::Method, "entity_base@ get_entity_by_uid(uint)"},
    {"qo_scene", Kind::Method, "tile_collision ray_cast_tiles(float,float,float,float)"},
    {"qo_scene", Kind::Method, "tile_collision collision_ground(float,float,float,float)"},
    {"qo_scene", Kind::Method, "tile_collision collision_left(float,float,float,float)"},
    {"qo_scene", Kind::Method, "tile_collision collision_right(float,float,float,float)"},
    {"qo_scene", Kind::Method, "tile_collision collision_roof(float,float,float,float)"},

    // tile_collision
    {"tile_collision", Kind::Property, "int x"},
    {"tile_collision", Kind::Property, "int y"},
    {"tile_collision", Kind::Property, "float outside_x"},
    {"tile_collision", Kind::Property, "float outside_y"},
    {"tile_collision", Kind::Property, "int type"},
    {"tile_collision", Kind::Property, "int angle"},
    {"tile_collision", Kind::Property, "bool is_solid"},

    // tile_info
    {"tile_info", Kind::Method, "bool is_solid()"},
    {"tile_info", Kind::Method, "int32 get_angle()"},
    {"tile_info", Kind::Method, "int32 get_offset()"},
    {"tile_info", Kind::Method, "uint8 get_sprite_set()"},
    {"tile_info", Kind::Method, "uint8 get_sprite_tile()"},
    {"tile_info", Kind::Method, "uint8 get_sprite_palette()"},
    {"tile_info", Kind::Method, "uint16 get_sprite_data()"},
    {"tile_info", Kind::Method, "bool get_edge_priority()"},
    {"tile_info", Kind::Method, "void set_sprite_set(uint8)"},
    {"tile_info", Kind::Method, "void set_sprite_tile(uint8)"},
    {"tile_info", Kind::Method, "void set_sprite_palette(uint8)"},

    // tile_filth
    {"tile_filth", Kind::Method, "uint8 get_top()"},
    {"tile_filth", Kind::Method, "uint8 get_bottom()"},
    {"tile_filth", Kind::Method, "uint8 get_left()"},
    {"tile_filth", Kind::Method, "uint8 get_right()"},

    // level_stats
    {"level_stats", Kind::Property, "int filth_count"},
    {"level_stats", Kind::Property, "int filth_count_total"},
    {"level_stats", Kind::Property, "int filth_blocks"},
    {"level_stats", Kind::Property, "int filth_blocks_total"},
    {"level_stats", Kind::Property, "int enemy_count"},
    {"level_stats", Kind::Property, "int enemy_count_total"},
    {"level_stats", Kind::Property, "int tile_edge_count"},

    // file (the script library's add-on)
    {"file", Kind::Factory, "file@ f()"},
    {"file", Kind::Property, "bool mostSignificantByteFirst"},
};
// clang-format on

// What a script may do with a value of each type (declare it by value, hold handles, leave it to the
// collector) follows from these flags.
struct TypeKind
{
    // A bare type name for GetTypeInfoByName. "array" names the template itself, not the
    // array<int> instance that the declaration rows use, so the flags checked for it are the
    // template's.
    const char* type;
    // The expected result of the type's flags masked by kKindFlags; any bit outside the mask may
    // be set freely.
    asDWORD flags;
};

// The five flags that decide a type's kind. Nothing else, such as the layout flags a value type
// registers with, takes part in the comparison. Because asOBJ_NOCOUNT is in the mask and no row
// expects it, a reference type registered without reference counting would fail its row. Likewise
// a kPlainValue type that gained asOBJ_GC would mask to three flags instead of two.
constexpr asDWORD kKindFlags = asOBJ_REF | asOBJ_VALUE | asOBJ_GC | asOBJ_POD | asOBJ_NOCOUNT;
// A value type with asOBJ_POD, which AngelScript copies and destroys without calling any behaviour
// of the type.
constexpr asDWORD kPlainValue = asOBJ_VALUE | asOBJ_POD;

// The expected kind of each listed type. string and http_score carry asOBJ_VALUE alone: they are
// values that AngelScript does not treat as plain bytes, so it goes through their registered
// behaviours. Rows with asOBJ_REF are reference types, and asOBJ_GC, expected for qo_scene,
// qo_entity and the array template, puts them under the garbage collector. Types left out of this
// table are not checked for their kind at all.
const TypeKind kTypeKinds[] = {
    {"vec2", kPlainValue},
    {"vec3", kPlainValue},
    {"vec4", kPlainValue},
    {"camera", kPlainValue},
    {"qo_colour", kPlainValue},
    {"qo_time", kPlainValue},
    {"matrix2x2", kPlainValue},
    {"qo_transform", kPlainValue},
    {"qo_rectangle", kPlainValue},
    {"colour_xform", kPlainValue},
    {"qo_entity_sprites", kPlainValue},
    {"replay_state", kPlainValue},
    {"replay_frame", kPlainValue},
    {"string", asOBJ_VALUE},
    {"array", asOBJ_REF | asOBJ_GC}, // the template; an instance of a primitive drops the collector
    {"qo_sound", asOBJ_REF},
    {"qo_audio_scene", asOBJ_REF},
    {"qo_text_field", asOBJ_REF},
    {"qo_font_builder", asOBJ_REF},
    {"qo_render_scene", asOBJ_REF},
    {"qo_sprite_builder", asOBJ_REF},
    {"qo_http_request", asOBJ_REF},
    {"http_score", asOBJ_VALUE}, // holds a string: copied and destroyed as a class
    {"file", asOBJ_REF},
    {"qo_scene", asOBJ_REF | asOBJ_GC},
    {"qo_entity", asOBJ_REF | asOBJ_GC},
    {"qo_prop", asOBJ_REF},
    {"qo_collision_shape", asOBJ_REF},
    {"tile_collision", kPlainValue},
    {"tile_info", kPlainValue},
    {"tile_filth", kPlainValue},
    {"level_stats", kPlainValue},
};

// Behaviours cannot be looked up by declaration: they are compared by their parameter lists, as the
// engine describes them, with the spacing taken out.
std::string WithoutSpaces(std::string text)
{
    // std::erase on a string removes every space, so "const int&in" and "const int &in" both
    // become "constint&in". Only the space character goes; a tab or other whitespace would still
    // make two texts differ.
    std::erase(text, ' ');
    return text;
}

// Writes a behaviour's parameters, as the engine reports them, in the table's notation. The
// parameters are comma-separated, and each is written as an optional "const ", the type
// declaration and the reference kind. Parameter names and default values are never written, so a
// Factory or Construct row that carries either cannot match.
std::string ParameterList(asIScriptEngine* engine, asIScriptFunction* function)
{
    std::string text;
    // Parameters are written in registration order. An empty list gives the empty string, which
    // matches a row such as "void f()".
    for (asUINT i = 0; i < function->GetParamCount(); ++i)
    {
        int typeId = 0;
        asDWORD flags = 0;
        // Writes the type id, which carries the handle bit for a handle parameter, and the type
        // modifier flags of parameter i. The name and default-argument outputs are not asked for.
        function->GetParam(i, &typeId, &flags);
        if (i > 0)
            text += ",";
        // The const goes before the type, as the rows write it. A registered "const string &in"
        // comes out as "const string&in", which WithoutSpaces then turns into "conststring&in".
        if (flags & asTM_CONST)
            text += "const ";
        // false leaves out the namespace, matching the bare names of the rows. For a handle
        // parameter the declaration ends in "@", so a row's "qo_render_scene@" is compared against
        // "qo_render_scene@".
        text += engine->GetTypeDeclaration(typeId, false);
        // asTM_INOUTREF holds both reference bits, so the masked value tells four cases apart. The
        // in bit alone writes "&in" and the out bit alone writes "&out". Both bits write a plain
        // "&", which is how an inout reference reads. Neither bit writes nothing, which is the
        // case for a parameter passed by value such as uint.
        if ((flags & asTM_INOUTREF) == asTM_INREF)
            text += "&in";
        else if ((flags & asTM_INOUTREF) == asTM_OUTREF)
            text += "&out";
        else if (flags & asTM_INOUTREF)
            text += "&";
    }
    // With the spaces gone, the engine side's "uint,const int&in" becomes "uint,constint&in". That
    // is exactly what ParametersOf makes of the row "array<int>@ f(uint, const int &in)", so the
    // two sides compare equal.
    return WithoutSpaces(text);
}

// "R f(a, b)" -> "a,b" without spaces.
std::string ParametersOf(const std::string& declaration)
{
    // Takes the text between the first '(' and the last ')'. Every Factory and Construct row holds
    // both, so neither find can return npos here.
    size_t open = declaration.find('(');
    // rfind, not find, is used for the closing parenthesis, so a parameter list that itself held
    // parentheses would stay whole up to the row's last ')'.
    size_t close = declaration.rfind(')');
    // For "qo_scene@ f(uint, uint, const string &in)", open is 11 and close is 40, so the 28
    // characters from 12 are kept and become "uint,uint,conststring&in". For "void f()", close is
    // open + 1, so the length is 0 and the result is empty.
    return WithoutSpaces(declaration.substr(open + 1, close - open - 1));
}

// The registration step that the fixture's engine runs. AngelScript needs a type registered before
// any declaration that names it, so the order of these calls matters. A call moved ahead of the
// one that registers the types its declarations use would see those registrations fail.
void RegisterSubsystems(asIScriptEngine* engine)
{
    RegisterInputApi(engine);
    RegisterRenderSceneApi(engine);
    RegisterAudioSceneApi(engine);
    // This comes after the render and audio scene APIs, and the particle engine's factory row
    // takes handles to both.
    RegisterParticleApi(engine);
    RegisterHttpApi(engine);
    RegisterEntityApi(engine);
    RegisterSceneApi(engine);
    RegisterReplayRequestApi(engine);
    RegisterSpriteApi(engine);
    RegisterTextApi(engine);
}

// GoogleTest gives each test a fresh fixture object, so every test builds and registers its own
// engine. Nothing one test does to an engine reaches another, and the four tests can run in any
// order.
class ScriptApiDeclarations : public ::testing::Test
{
protected:
    // Holds the engine built with RegisterSubsystems. The tests read the engine through engine(),
    // the registration output through registrationMessages() and the compiler output through
    // messages().
    ScriptTestEngine host_{&RegisterSubsystems};

    // Answers whether the engine holds the row as written. It only looks things up and changes
    // nothing, so the accessor test can repeat the same lookups afterwards.
    bool Found(const Declaration& row) const
    {
        // The same engine serves every row of a test; Found is const, so looking a row up never
        // touches the fixture.
        asIScriptEngine* engine = host_.engine();
        // A Global row must match a global function's whole declaration: return type, parameter
        // types, const and reference kinds. The row's type field is not read on this path.
        if (row.kind == Kind::Global)
            return engine->GetGlobalFunctionByDecl(row.text) != nullptr;
        // The type is looked up by declaration rather than by name, so "array<int>" reaches the
        // int instance of the array template, while "vec2" simply names the type.
        asITypeInfo* type = engine->GetTypeInfoByDecl(row.type);
        // An unregistered type fails each of its rows in turn, so one missing type shows as one
        // failure per row.
        if (type == nullptr)
            return false;
        switch (row.kind)
        {
        case Kind::Method:
            // The whole declaration counts here too, a trailing const included. "vec2 opMul(const
            // float) const" and an opMul registered without the const are different methods, and
            // only methods of the named type are searched.
            return type->GetMethodByDecl(row.text) != nullptr;
        case Kind::Property:
            return HasProperty(type, row.text);
        case Kind::Factory:
            // A type may register one factory per overload, so the row passes when any of them has
            // the same parameter list, whatever order they were registered in. A factory with no
            // parameters compares as the empty string, matching "array<int>@ f()" or "qo_prop@
            // f()".
            for (asUINT i = 0; i < type->GetFactoryCount(); ++i)
                if (ParameterList(engine, type->GetFactoryByIndex(i)) == ParametersOf(row.text))
                    return true;
            return false;
        case Kind::Construct:
            // Constructors sit among all of the type's behaviours, so each behaviour's kind is
            // checked first. Only asBEHAVE_CONSTRUCT entries are compared; a destructor or any
            // other behaviour never matches, whatever its parameters. A copy-constructor row such
            // as "void f(const vec2 &in)" matches a construct behaviour whose single parameter
            // comes out as "const vec2&in".
            for (asUINT i = 0; i < type->GetBehaviourCount(); ++i)
            {
                // GetBehaviourByIndex fills this in with the kind of behaviour at index i, which
                // is what tells constructors from the rest.
                asEBehaviours behaviour;
                asIScriptFunction* function = type->GetBehaviourByIndex(i, &behaviour);
                if (behaviour == asBEHAVE_CONSTRUCT &&
                    ParameterList(engine, function) == ParametersOf(row.text))
                    return true;
            }
            return false;
        // This case is answered before the switch; it is here only so that every enumerator has a
        // case, and reaching it falls through to the false below.
        case Kind::Global:
            break;
        }
        // Reached only from the Global case; every other case returns inside the switch.
        return false;
    }

    bool HasProperty(asITypeInfo* type, const std::string& text) const
    {
        // The row is split at its last space, so "matrix2x2 matrix" gives type "matrix2x2" and
        // name "matrix", and "string user_name" gives "string" and "user_name".
        size_t space = text.rfind(' ');
        // With no space at all, rfind gives npos: the whole text becomes the type, and npos + 1
        // wraps to 0, so the name is the whole text too. Every Property row in the table holds a
        // space.
        std::string wantedType = text.substr(0, space);
        std::string wantedName = text.substr(space + 1);
        // Real properties are searched by name first; accessors are tried below only when no
        // property has that name.
        for (asUINT i = 0; i < type->GetPropertyCount(); ++i)
        {
            const char* name = nullptr;
            int typeId = 0;
            bool isPrivate = false, isProtected = false, isReference = false;
            // The offset is not needed, so null is passed for it. The name, type id, access and
            // reference kind are what the check below uses.
            type->GetProperty(i, &name, &typeId, &isPrivate, &isProtected, nullptr, &isReference);
            if (wantedName != name)
                continue;
            // The first property with the wanted name decides alone. If it is private, protected,
            // a reference or of another type, the row fails at once and no accessor pair is tried,
            // so a real property of the wrong type cannot hide behind accessors of the right one.
            return !isPrivate && !isProtected && !isReference &&
                   wantedType == host_.engine()->GetTypeDeclaration(typeId);
        }
        // A virtual property: a getter and a setter of that type, both registered as accessors.
        std::string getter = wantedType + " get_" + wantedName + "() const";
        // For qo_colour's "float r", this asks for "float get_r() const" and "void set_r(float)".
        // A getter that is not const, or a setter taking "const float &in", is a different
        // declaration and is not found, so the row fails.
        std::string setter = "void set_" + wantedName + "(" + wantedType + ")";
        // GetMethodByDecl searches only this type's methods, so accessors registered as global
        // functions, or on another type, do not count.
        asIScriptFunction* get = type->GetMethodByDecl(getter.c_str());
        asIScriptFunction* set = type->GetMethodByDecl(setter.c_str());
        // Both methods must exist, and the engine must flag each as a property accessor. A pair
        // registered as plain methods fails the row, even though scripts could still call them by
        // name.
        return get && set && get->IsProperty() && set->IsProperty();
    }
};

// Every row of kDeclarations must be found on an engine whose registration reported nothing.
TEST_F(ScriptApiDeclarations, EveryDeclarationIsRegisteredAsScriptsNameIt)
{
    // Any message the registration produced fails the test, even when every row below is then
    // found, and the failure prints those messages.
    EXPECT_EQ(host_.registrationMessages(), "");
    // EXPECT is used rather than ASSERT, so one run lists every missing row rather than only the
    // first. The message names the row's type, or "global" when the type is empty, then its text.
    for (const Declaration& row : kDeclarations)
        EXPECT_TRUE(Found(row)) << (row.type[0] ? row.type : "global") << ": " << row.text;
}

TEST_F(ScriptApiDeclarations, TypesAreOfTheirKind)
{
    // Each listed type must exist and match its row's kind. ASSERT_NE ends the test at the first
    // type the engine does not know, so rows after it go unchecked in that run. A flag mismatch
    // only records a failure, and the loop goes on.
    for (const TypeKind& row : kTypeKinds)
    {
        // The lookup is by name, without template arguments, which is why the row for the array
        // template reads "array".
        asITypeInfo* type = host_.engine()->GetTypeInfoByName(row.type);
        ASSERT_NE(type, nullptr) << row.type;
        // For example, a string registered with asOBJ_VALUE plus layout flags masks to asOBJ_VALUE
        // and passes. Had it also set asOBJ_POD, the masked value would be asOBJ_VALUE | asOBJ_POD
        // and the row would fail.
        EXPECT_EQ(type->GetFlags() & kKindFlags, row.flags) << row.type;
    }
}

// Scripts use get_x()/set_x(v) both as calls and as the property x; a name that a method or function
// already holds (length) stays a plain call.
TEST_F(ScriptApiDeclarations, AccessorsAlsoActAsProperties)
{
    asIScriptEngine* engine = host_.engine();
    for (const Declaration& row : kDeclarations)
    {
        // Property, Factory and Construct rows are left out. Properties are checked by
        // HasProperty, and behaviours are written with the name f, which never starts with get_ or
        // set_.
        if (row.kind != Kind::Global && row.kind != Kind::Method)
            continue;
        // A Method row searches its type's methods and a Global row the global functions, the same
        // lookups Found makes, so a row that Found rejects is skipped here.
        asITypeInfo* type = row.kind == Kind::Method ? engine->GetTypeInfoByDecl(row.type) : nullptr;
        asIScriptFunction* function =
            type ? type->GetMethodByDecl(row.text) : engine->GetGlobalFunctionByDecl(row.text);
        if (function == nullptr)
            continue; // reported by the test above
        // From here on, the registered name counts rather than the row's text, so spacing or
        // parameter names in the row play no part.
        std::string name = function->GetName();
        // An accessor is recognised by shape alone: a get_ name with no parameters, or a set_ name
        // with exactly one. Indexed accessors such as qo_scene's get_layer_scale(uint) and
        // set_layer_scale(uint, float) fall outside this, and are left to the compile test, whose
        // script uses level.layer_scale[3].
        bool getter = name.starts_with("get_") && function->GetParamCount() == 0;
        bool setter = name.starts_with("set_") && function->GetParamCount() == 1;
        // Everything else is not an accessor and is passed over: operators, length(), and methods
        // with more parameters, such as qo_particle_emitter's set_position(float, float).
        if (!getter && !setter)
            continue;
        // The property name is what follows the four-character prefix: "set_text" gives "text",
        // and the global "get_time_delta" gives "time_delta".
        std::string property = name.substr(4);
        bool taken = false;
        if (type)
        {
            // The name is taken when a method of the same type, or for a global any global
            // function, is called exactly that. string's get_length() gives "length", and string
            // also has length(), so it is exempt. qo_text_field's set_text has no method named
            // text beside it, so it must be a property.
            for (asUINT i = 0; i < type->GetMethodCount(); ++i)
                taken = taken || property == type->GetMethodByIndex(i)->GetName();
        }
        else
        {
            // Every global function the engine holds counts here, not only those listed in the
            // table, so a function from any registration with the property's name exempts the
            // accessor.
            for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i)
                taken = taken || property == engine->GetGlobalFunctionByIndex(i)->GetName();
        }
        // When the name is taken, nothing is required either way; the accessor may or may not be
        // flagged.
        if (!taken)
        {
            // An accessor whose name is free must be flagged as a property, so that scripts can
            // also write the bare name. The failure names the row the same way the first test
            // does.
            EXPECT_TRUE(function->IsProperty()) << (row.type[0] ? row.type : "global") << ": " << row.text;
        }
    }
}

// A script written against the declarations, using each accessor both ways. Compiled only: running it
// would need the application around it.
const char* const kSampleScript = R"(
void sample()
{
    vec2 a(1.0f, 2.0f);
    vec2 b = a + a * 2.0f;
    b = 0.5f * b - a / 2.0f;
    b += a; b -= a; b *= a; b /= a; b *= 2.0f; b /= 2.0f;
    float len = b.length() + lerp(a, b, 0.5f).x + b.y;
    vec3 c(1, 2, 3);
    c = (c + c) * 2.0f - c / 2.0f;
    c = 2.0f * lerp(c, vec3(c), 0.5f);
    c += c; c -= c; c *= c; c /= c; c *= 2.0f; c /= 2.0f;
    vec4 d(1, 2, 3, 4);
    d = d * 2.0f + 2.0f * d - d / 2.0f;
    d += d; d -= d; d *= d; d /= d; d *= 2.0f; d /= 2.0f;
    float dl = c.length() + d.length() + d.w + c.z;
    qo_colour col = d.to_colour();
    uint word = col.to_uint();
    vec4 back = col.to_vec4();
    col.r = col.g; col.a = col.b;
    qo_rectangle r(0, 0, 10, 20);
    qo_rectangle r2 = lerp(r, qo_rectangle(r), 0.5f);
    float w = r.width + r.get_width() + r.height + r.get_height() + r.top + r.left + r.bottom + r.right;
    bool inside = r.is_point_inside(a);
    qo_time t(125.5f);
    t.set_time_seconds(3.0f);
    uint mins = t.minutes + t.seconds + t.milliseconds;
    colour_xform x;
    x.colour = 0xFFFF0000; x.old_colour = x.colour;
    x.update_from_colour(); x.update_from_rgb(); x.update_from_hsl();
    float hue = x.get_hue_from_rgb(1, 0.5f, 0) + x.r + x.g + x.b + x.h + x.s + x.l;
    vec4 hc = x.get_colour_from_hue(hue) + x.get_colour_from_rgb(1, 1, 1) + x.get_colour_from_hsl(0.1f, 1, 1);
    camera cam; cam.x = 1; cam.y = 2; cam.zoom = 2; cam.rotation = 0;
    camera cam2 = lerp(cam, cam, 0.5f);
    qo_transform tr; tr.position = a; tr.matrix.xx = 1; tr.matrix.xy = 0; tr.matrix.yx = 0; tr.matrix.yy = 1;
    float m = round(min(1.0f, max(2.0f, lerp(1.0f, 2.0f, 0.5f)))) + point_distance(0, 0, 1, 1)
        + point_angle(0, 0, 1, 1) + lengthdir_x(1, 90) + lengthdir_y(1, 0) + sqrt(4.0f) + fraction(1.5f)
        + abs(-1.0f) + atan2(1.0f, 2.0f) + pow(2.0f, 3.0f) + floor(1.5f) + ceil(1.5f) + sin(1.0f) + cos(1.0f);
    uint blended = blend_colours(0xFF000000, 0xFFFFFFFF, 0.5f) + hex_to_int("ff");
    int ri = rand();

    string s = int_to_hex(255) + string_to_int("3") + string_to_float("1.5");
    s += 1; s += 1.5; s += true; s += uint(2); s = 2 + s; s = s + 2.5;
    uint n = s.length() + s.size() + s.get_length();
    s.resize(2); s.set_length(3);
    bool e = s.isEmpty() || s.empty() || s == "a" || s < "b";
    int found = s.find("a") + s.findFirst("a", 0) + s.findLast("a") + s.rfind("a", -1);
    string part = s.substr(1) + s.substr(0, 1) + formatInt(3, "l", 4) + formatFloat(1.5, "", 0, 2);
    uint8 byte = s[0];
    int64 parsed = parseInt("12"); double pf = parseFloat("1.5");
    uint used = 0;
    parsed = parseInt("ff", 16, used); pf = parseFloat("2.5", used);
    part = s.substr() + s.substr(1, -1) + formatInt(3, "") + formatFloat(1.5, "") + formatFloat(1.5, "", 4);
    found = s.findFirst("a") + s.rfind("a");
    array<string>@ parts = s.split(",");
    string joined = join(parts, ",");
    array<int> list = {3, 1, 2};
    int[] other(3, 7);
    array<int>@ made = array<int>(2);
    list.insertLast(4); list.push_back(5); list.insertAt(0, 1); list.insert(0, 2);
    list.removeAt(0); list.erase(0); list.removeLast(); list.pop_back();
    list.sortAsc(); list.sortDesc(); list.sortAsc(0, 1); list.sortDesc(0, 1); list.reverse();
    list.reserve(10); list.resize(3); list.set_length(3);
    uint count = list.length() + list.size() + list.get_length();
    bool same = list == other && list.isEmpty() && list.empty();
    int at = list.find(2) + list.find(0, 2) + list[0];

    replay_state intents;
    intents.x_intent = -1; intents.heavy_intent = intents.light_intent + intents.jump_intent;
    replay_frame rf;
    rf.frame = 8; rf.set_x(rf.get_y() + rf.y); rf.x_speed = rf.get_y_speed(); rf.is_valid = rf.get_frame();

    print(s);
    float dt = get_time_delta() + time_delta;
    uint uid = get_user_uid() + user_uid;
    set_fullscreen(!get_fullscreen()); fullscreen = !fullscreen;
    string stats = get_memory_stats_string() + memory_stats_string + get_memory_stats_size()
        + get_memory_stats_total() + get_memory_stats_total_size() + get_memory_stats_blocks_free()
        + get_memory_stats_blocks_used() + get_memory_stats_new_used() + get_memory_stats_new_returned();
    set_backend_index(3); set_tracking_version(1);
    save_config_persist(); load_config_persist(); save_stats_persist(0); load_stats_persist_engine(0);
    save_fog_presets(); load_fog_presets();
    bool gone = delete_level_user("a") || delete_level_download("b") || load_level_stats("c")
        || load_level_stats_dlc("d") || load_level_stats_user("e") || load_level_stats_download("f");
    uint files = get_level_list_user() + get_level_list_download() + get_level_list_dlc();
    string listed = get_file_at_index(0);
    clear_file_list(); show_console(); clear_console();

    bool k = keyboard_check(65) || keyboard_check_pressed(65) || keyboard_check_released(65)
        || keyboard_double_tap(65) || mouse_check(1) || mouse_check_pressed(1) || mouse_check_released(1);
    uint current = get_current_input() + current_input;
    remove_key_press(65);
    int scroll = mouse_scroll();
    vec2 mouse = get_mouse_position() + mouse_position;
    float mx = get_mouse_x() + mouse_x + get_mouse_y() + mouse_y;
    set_input_main(); set_input_game(); update_input(); update_input_end();

    qo_render_scene@ scene = qo_render_scene(22, 24);
    add_scene_to_renderer(scene);
    scene.draw_rectangle(1, 1, 0, 0, 10, 10, 45, 0xFFFFFFFF);
    scene.draw_line(1, 1, 0, 0, 10, 10, 2, 0xFFFFFFFF);
    scene.draw_gradient(1, 1, 0, 0, 10, 10, 0, 0, 0, 0);
    scene.draw_gradient_dithered(1, 1, 0, 0, 10, 10, 0, 0, 0, 0);
    scene.draw_rectangle_glass(1, 1, 0, 0, 10, 10, 0, 0);
    scene.update_glass_texture(1, 1);
    scene.begin_trail(1, 1); scene.end_trail();
    int sw = get_screen_width() + screen_width + get_screen_height() + screen_height;
    set_background_colour(0); background_colour = 0; save_screenshot();
    load_screenshot_main("a", 0); load_screenshot_dlc("a", 0); load_screenshot_download("a", 0);
    load_screenshot_user("a", 0);
    create_sprite_buffer("b", 1024, 1024, 0); set_sprite_buffer_scale("b", 2);
    build_virtual_texture_space(); unload_sprite_set("x");

    qo_text_field@ text = qo_text_field();
    text.set_text("hi"); text.text = "hi";
    string got = text.get_text() + text.text;
    text.set_font("f", 20); text.set_colour(0); text.colour = 0; text.set_width(100); text.width = 100;
    text.set_align(1); text.align = 1; text.set_align_v(1); text.align_v = 1;
    uint tw = text.get_width() + text.width + text.get_text_width() + text.text_width
        + text.get_text_height() + text.text_height;
    text.draw(scene, 1, 1, 0, 0); text.draw(scene, 1, 1, 0, 0, 1, 1, 0); text.draw_count(scene, 1, 1, 0, 0, 3);
    qo_font_builder@ fonts = qo_font_builder();
    fonts.add_font("f.ttf", "f", 20); fonts.build_font();

    qo_sprite_builder@ builder = qo_sprite_builder("set");
    builder.set_path("p/"); builder.path = "p/";
    builder.add(0, 0, "a"); builder.add_force_length(0, 0, "b", 3); builder.add_tile(1); builder.add_filth();
    builder.build();
    qo_entity_sprites spr;
    spr.cache("x"); spr.add_sprite_set("x", 0); spr.set_buffer("b"); spr.buffer = "b";
    uint sc = spr.get_tile_count("x") + spr.get_sprite_count("x") + spr.get_palette_count("s");
    int frames = spr.get_animation_length("s");
    qo_rectangle bounds = spr.get_sprite_rect("s", 0);
    string sname = spr.get_sprite_name("x", 0);
    spr.draw(scene, 1, 1, "s", 0, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    spr.draw_trail_sprite(scene, "s", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    spr.add_sprite("s", 0); spr.update_sprite("s", 0); spr.remove_sprite("s");

    load_sound("f/", "n"); load_stream("f/", "n", 0);
    qo_sound@ snd = play_sound_global("n", false, 1.0f);
    qo_sound@ st = play_stream_global("n", 1, true, 1);
    set_volume_sfx(1); set_volume_music(1); volume_sfx = 1; volume_music = 1;
    if (snd !is null)
    {
        snd.stop();
        float when = snd.get_time() + snd.time;
        snd.set_position(1, 2); snd.set_volume(0.5f); snd.volume = 0.5f;
        float v = snd.get_volume() + snd.volume;
        string nm = snd.get_sound_name() + snd.sound_name;
    }
    qo_audio_scene@ audio;
    if (audio !is null)
    {
        qo_sound@ p = audio.play_sound("n", 0, 0, false, 1, true);
        @p = audio.play_stream("n", 1, 0, 0, true, 1);
        audio.update_sounds(1, vec3(0, 0, 0), vec3(0, 0, 0));
    }

    qo_http_request@ request = qo_http_request("get_scores");
    request.add_var("level", "a");
    int started = request.submit();
    int state = request.get_state() + request.state;
    string reply = request.get_result_string() + request.result_string + request.get_error_string()
        + request.error_string;
    uint replies = request.parse_vorne_login() + request.parse_vorne_register() + request.parse_score_list();
    uint counts = request.get_score_count_ss() + request.score_count_ss + request.get_score_count_ss_user()
        + request.score_count_ss_user + request.get_score_count_speed() + request.score_count_speed
        + request.get_score_count_speed_user() + request.score_count_speed_user
        + request.get_score_count_total() + request.score_count_total + request.get_rank_ss() + request.rank_ss
        + request.get_rank_speed() + request.rank_speed;
    http_score row = request.get_score_at_ss(0);
    row = request.get_score_at_ss_user(0);
    http_score second(request.get_score_at_speed(0));
    second = request.get_score_at_speed_user(1);
    string who = row.user_name + second.user_name;
    uint fields = row.rank + row.user_uid + row.replay_uid + row.time + row.score1 + row.score2 + row.score_uid
        + row.character_id;
    string stored = decrypt_password(encrypt_password("pw"));
    initialise_login_request(request, "name", "pw");
    initialise_register_request(request, "name", "pw", "mail");
    guest_login(); complete_vorne_login();
    qo_scene@ level = qo_scene(21, 25, "name");
    level.camera = level.get_camera();
    level.set_camera(level.camera);
    level.update();
    level.process_pending();
    level.layer_scale[3] = level.get_layer_scale(3) + level.layer_scale[4];
    level.set_layer_visible(3, true);
    level.layer_fog[3] = 2;
    level.star_scale_top = level.get_star_scale_top() + level.star_gradient_middle;
    @audio = level.audio_scene;
    qo_render_scene@ drawn = level.get_render_scene();
    qo_fluid@ wind = level.get_fluid_wind();
    @wind = level.fluid_wind;
    int changes = level.filth_change_count + level.get_filth_change_index(0) + level.filth_change_index[1];
    vec2 changed_at = level.filth_change_position[0];
    tile_info tile = level.get_tile(0, 0, 19);
    tile.sprite_tile = tile.get_sprite_tile() + tile.sprite_set + tile.sprite_palette;
    bool solid = tile.is_solid() && tile.edge_priority;
    int shape = tile.angle + tile.get_offset() + tile.sprite_data;
    level.set_tile(0, 0, 19, tile);
    level.set_tile(0, 0, 19, true, 0, 1, 1, 0);
    level.set_segment_level_uid(0, 0, level.get_segment_level_uid(0, 0));
    uint soiled = level.set_tile_filth(0, 0, false, true, 1, 0, 0, 0) + level.set_tile_filth(0, 0, 2, true, false, true, false, false, true)
               + level.project_tile_filth(0, 0, 96, 96, 1, 180, 200, 45, false, false)
               + level.project_tile_filth(0, 0, 96, 96, 1, 180, 200, 45, false, false, true, false, false, false);
    tile_filth filth = level.get_tile_filth(0, 0);
    int sides = filth.top + filth.get_bottom() + filth.left + filth.right;
    level_stats level_counts = level.get_level_stats(0);
    int level_totals = level_counts.filth_count + level_counts.filth_count_total + level_counts.filth_blocks
               + level_counts.filth_blocks_total + level_counts.enemy_count + level_counts.enemy_count_total
               + level_counts.tile_edge_count;
}
)";

TEST_F(ScriptApiDeclarations, ScriptUsingTheDeclarationsCompiles)
{
    // Compile reports whether the script built; the streamed messages() appear only in a failure's
    // output.
    EXPECT_TRUE(host_.Compile(kSampleScript)) << host_.messages();
}
} // namespace
