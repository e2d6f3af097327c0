#pragma once

#include <string>
#include <vector>

namespace gfx
{
// Sampler state a technique asks for its "diffuseTex".
struct SamplerState
{
    bool linear = true;
    bool wrap = false;
};

// Variants of a technique, by bits: kOpaqueTexels keeps only the fragments written with alpha 1 (those
// replace what lies under them whatever the blending, so they may go nearest first with depth writes
// ahead of the blended ones); kPlainColour defines PLAIN_COLOUR, which a technique may test to skip the
// tint and the fog when every vertex colour is white (alpha aside) and the fog colour has alpha 0.
inline constexpr unsigned kOpaqueTexels = 1;
inline constexpr unsigned kPlainColour = 2;
inline constexpr unsigned kVariantCount = 4;

struct TechniqueSource
{
    std::string name;
    SamplerState sampler;
    // Complete GLSL sources; fragments[0] is the technique as written. A plain-colour variant is empty
    // when the technique does not mention PLAIN_COLOUR.
    std::string fragments[kVariantCount];
    const std::string& fragment() const { return fragments[0]; }
};

// An effect file split into its programs. The file is GLSL in sections introduced by lines of the form
//   @vertex                                 the vertex shader every technique shares
//   @common                                 text put before every technique's fragment section
//   @technique <Name> [filter=linear|point] [address=clamp|wrap]
// Text before the first section is a comment. Each program gets the "#version" line of the file's
// "@version" line (default "330 core"); "#line" directives keep compiler messages on the file's lines.
struct EffectSource
{
    std::string vertex;
    std::vector<TechniqueSource> techniques;
};

// False, with a message in error, when the text has no vertex section, no technique, a section line it
// does not know or a technique named twice.
bool ParseEffectSource(const std::string& text, EffectSource& source, std::string& error);
} // namespace gfx
