/*
 * Holds two constant tables for the script translator, published through the spans at the end. The
 * first gives each known engine type name its kind: primitive, value or reference. The second
 * lists script declarations of members of a few types. RegisterKnownTypes copies the kinds into a
 * name-to-kind map and passes each declaration to AddMember under its type.
 */
#include "translator/known_type_declarations.h"

#include "translator/translator_type.h"

#include <array>

namespace
{
constexpr int P = kTranslatorPrimitiveType;
constexpr int V = kTranslatorValueType;
constexpr int R = kTranslatorReferenceType;

// The element count must match the rows. More rows fail to compile. Fewer rows leave trailing rows
// value-initialized, with an empty name and kind 0, and RegisterKnownTypes would still put them
// into its map.
constexpr std::array<KnownTypeKind, 46> kKinds = {{
    {"void", P},
    {"int", P},
    {"uint", P},
    {"int8", P},
    {"uint8", P},
    {"int16", P},
    {"uint16", P},
    {"float", P},
    {"bool", P},
    {"string", P},
    {"vec2", V},
    {"vec3", V},
    {"vec4", V},
    {"http_score", V},
    {"replay_state", V},
    {"replay_frame", V},
    {"tile_collision", V},
    {"tile_info", V},
    {"tile_filth", V},
    {"level_stats", V},
    {"qo_colour", V},
    {"qo_time", V},
    {"matrix2x2", V},
    {"qo_transform", V},
    {"qo_rectangle", V},
    {"colour_xform", V},
    {"camera", V},
    {"array", R},
    {"file", R},
    {"qo_sound", R},
    {"qo_audio_scene", R},
    {"qo_text_field", R},
    {"qo_font_builder", R},
    {"qo_http_request", R},
    {"qo_particle_engine", R},
    {"qo_particle_emitter", R},
    {"qo_global_emitter", R},
    {"qo_particle_type", R},
    {"qo_fluid", R},
    {"qo_render_scene", R},
    {"qo_scene", R},
    {"qo_entity", R},
    {"qo_prop", R},
    {"qo_collision_shape", R},
    {"qo_sprite_builder", R},
    {"qo_entity_sprites", R},
}};

// Rows of one type must stay together. RegisterKnownTypes starts a fresh, empty type whenever the
// type name differs from the row before, so a second group of a type already seen would wipe that
// type's earlier members. AddMember splits each declaration into tokens, so "__T" is stored as a
// member type name as written.
constexpr KnownTypeDeclaration kDeclarations[] = {
    {"string", "int length( )"},
    {"string", "string substr( int, int )"},
    {"string", "int find( string )"},
    {"string", "int findFirst( string )"},
    {"string", "int find_first_of( string )"},

    {"array", "void resize( int )"},
    {"array", "int length( )"},
    {"array", "void push( __T )"},
    {"array", "void insertLast( __T )"},
    {"array", "void insertFirst( __T )"},
    {"array", "void insertAt( int, __T )"},
    {"array", "void removeAt( int )"},

    {"file", "int open( string )"},
    {"file", "int close( )"},
    {"file", "string readString( int, string )"},
    {"file", "int readInt( int )"},
    {"file", "void writeString( string )"},
    {"file", "void writeInt( int )"},

    {"vec2", "float x"},
    {"vec2", "float y"},
    {"vec2", "float length() const"},
};
} // namespace

const std::span<const KnownTypeKind> kKnownTypeKinds(kKinds);
const std::span<const KnownTypeDeclaration> kKnownTypeDeclarations(kDeclarations);
