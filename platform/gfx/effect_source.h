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

struct TechniqueSource
{
    std::string name;
    SamplerState sampler;
    std::string fragment;             // complete GLSL source
    std::string opaqueTexelsFragment; // the same, discarding every fragment whose alpha is below 1
};

// An effect file split into its programs. The file is GLSL in sections introduced by lines of the form
//   @vertex                                 the vertex shader every technique shares
//   @common                                 text put before every technique's fragment section
//   @technique <Name> [filter=linear|point] [address=clamp|wrap]
// Text before the first section is a comment. Each program gets the "#version" line of the file's
// "@version" line (default "330 core"); "#line" directives keep compiler messages on the file's lines.
// Each technique also comes as a variant that keeps only the fragments it writes with alpha 1: those
// replace what lies under them whatever the blending, so they may be drawn nearest first with depth
// writes ahead of the blended ones.
struct EffectSource
{
    std::string vertex;
    std::vector<TechniqueSource> techniques;
};

// False, with a message in error, when the text has no vertex section, no technique, a section line it
// does not know or a technique named twice.
bool ParseEffectSource(const std::string& text, EffectSource& source, std::string& error);
} // namespace gfx
