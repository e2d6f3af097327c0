/*
 * Maps each RenderState to its enumerator's name as a static string, used in log lines such as
 * "SetRenderState ZEnable 1".
 */
#include "platform/gfx/types.h"

namespace gfx
{
const char* RenderStateName(RenderState state)
{
    switch (state)
    {
    case RenderState::Lighting:
        return "Lighting";
    case RenderState::CullMode:
        return "CullMode";
    case RenderState::ZEnable:
        return "ZEnable";
    case RenderState::ZWriteEnable:
        return "ZWriteEnable";
    case RenderState::ZFunc:
        return "ZFunc";
    case RenderState::StencilEnable:
        return "StencilEnable";
    case RenderState::MultisampleAntialias:
        return "MultisampleAntialias";
    case RenderState::AlphaBlendEnable:
        return "AlphaBlendEnable";
    case RenderState::SrcBlend:
        return "SrcBlend";
    case RenderState::DestBlend:
        return "DestBlend";
    }
    // Values outside the listed enumerators, such as an integer cast to RenderState, fall through
    // the switch to "Unknown".
    return "Unknown";
}
} // namespace gfx
