/*
 * Checks gfx::ParseEffectSource, which splits one effect text into a vertex program and fragment
 * programs for each technique. Each test parses a small text into an EffectSource and inspects the
 * strings built from it: the version line that heads each program, the #line markers, the @common
 * text joined ahead of each technique, the sampler options read from the @technique line, and the
 * variant programs indexed by the kOpaqueTexels and kPlainColour flags. The last test feeds
 * malformed texts and matches a piece of each error message.
 */
#include "platform/gfx/effect_source.h"

#include <gtest/gtest.h>

namespace
{
TEST(EffectSource, SplitsVertexCommonAndTechniquesWithSamplerStates)
{
    // Text before the first section marker is dropped, as the vertex check below shows; Flat has
    // no options, so its sampler keeps the defaults.
    const std::string text = "a comment line\n"
                             "@vertex\n"
                             "void main() {}\n"
                             "@common\n"
                             "out vec4 colour;\n"
                             "@technique Flat\n"
                             "void main() { colour = vec4(1); }\n"
                             "@technique Sprite filter=point address=wrap\n"
                             "void main() { colour = vec4(0); }\n";
    gfx::EffectSource source;
    std::string error;
    ASSERT_TRUE(gfx::ParseEffectSource(text, source, error)) << error;
    // rfind with position 0 returns 0 only when the string starts with the prefix, so this checks
    // that the default version line heads the vertex program.
    EXPECT_EQ(source.vertex.rfind("#version 330 core\n", 0), 0u);
    EXPECT_NE(source.vertex.find("void main() {}"), std::string::npos);
    EXPECT_EQ(source.vertex.find("a comment"), std::string::npos);
    ASSERT_EQ(source.techniques.size(), 2u);
    EXPECT_EQ(source.techniques[0].name, "Flat");
    // With no options a technique gets linear filtering and no wrapping; Sprite's filter=point and
    // address=wrap flip both.
    EXPECT_TRUE(source.techniques[0].sampler.linear);
    EXPECT_FALSE(source.techniques[0].sampler.wrap);
    // The @common text goes into every technique's fragment program, but each technique gets only
    // its own body, so Flat must not contain Sprite's vec4(0).
    EXPECT_NE(source.techniques[0].fragment().find("out vec4 colour;"), std::string::npos);
    EXPECT_NE(source.techniques[0].fragment().find("vec4(1)"), std::string::npos);
    EXPECT_EQ(source.techniques[0].fragment().find("vec4(0)"), std::string::npos);
    EXPECT_EQ(source.techniques[1].name, "Sprite");
    EXPECT_FALSE(source.techniques[1].sampler.linear);
    EXPECT_TRUE(source.techniques[1].sampler.wrap);
    EXPECT_NE(source.techniques[1].fragment().find("out vec4 colour;"), std::string::npos);
}

TEST(EffectSource, VersionLineAppliesToEveryProgram)
{
    gfx::EffectSource source;
    std::string error;
    // An @version line ahead of the sections replaces the default 330 core line in the vertex
    // program and in each fragment program.
    ASSERT_TRUE(gfx::ParseEffectSource("@version 410 core\n@vertex\nx\n@technique T\ny\n", source, error));
    EXPECT_EQ(source.vertex.rfind("#version 410 core\n", 0), 0u);
    EXPECT_EQ(source.techniques[0].fragment().rfind("#version 410 core\n", 0), 0u);
}

TEST(EffectSource, KeepsLineNumbersOfSections)
{
    gfx::EffectSource source;
    std::string error;
    ASSERT_TRUE(gfx::ParseEffectSource("@vertex\nA\n@common\nC\n@technique T\nB\n", source, error));
    // Compiler messages point at the file's own lines.
    EXPECT_EQ(source.vertex, "#version 330 core\n#line 2\nA\n");
    EXPECT_EQ(source.techniques[0].fragment(), "#version 330 core\n#line 4\nC\n#line 6\nB\n");
}

// The opaque-texels variant renames the technique's main and wraps it with the alpha test.
TEST(EffectSource, OpaqueTexelsVariantWrapsTheTechniquesMain)
{
    gfx::EffectSource source;
    std::string error;
    ASSERT_TRUE(gfx::ParseEffectSource("@vertex\nA\n@technique T\nvoid main() {}\n", source, error));
    // fragments is indexed by variant flags; kOpaqueTexels alone selects the renamed-main variant,
    // while fragment() gives the plain program, which must not carry the renaming.
    const std::string& variant = source.techniques[0].fragments[gfx::kOpaqueTexels];
    EXPECT_EQ(variant.rfind("#version 330 core\n#define main TechniqueMain\n#line 4\nvoid main() {}\n", 0),
              0u);
    // After the technique's text, main is undefined and a new main calls TechniqueMain and then
    // tests fragColour.a against 1.0.
    EXPECT_NE(variant.find("#undef main\nvoid main()\n{\n    TechniqueMain();\n    if (fragColour.a < 1.0)"),
              std::string::npos);
    EXPECT_EQ(source.techniques[0].fragment().find("TechniqueMain"), std::string::npos);
}

// Plain-colour variants exist only for techniques that test the define, which sits between the version
// line and the technique's text, ahead of the opaque-texels renaming.
TEST(EffectSource, PlainColourVariantsOnlyWhereTheTechniqueTestsTheDefine)
{
    gfx::EffectSource source;
    std::string error;
    // Only Plain's text contains #ifdef PLAIN_COLOUR; Other's body is just B.
    ASSERT_TRUE(gfx::ParseEffectSource("@vertex\nA\n@technique Plain\n#ifdef PLAIN_COLOUR\n#endif\n"
                                       "@technique Other\nB\n",
                                       source, error));
    const gfx::TechniqueSource& plain = source.techniques[0];
    const gfx::TechniqueSource& other = source.techniques[1];
    EXPECT_EQ(plain.fragments[gfx::kPlainColour].rfind("#version 330 core\n#define PLAIN_COLOUR 1\n#line", 0),
              0u);
    // With both flags set, the PLAIN_COLOUR define comes before the main renaming.
    EXPECT_EQ(plain.fragments[gfx::kPlainColour | gfx::kOpaqueTexels].rfind(
                  "#version 330 core\n#define PLAIN_COLOUR 1\n#define main TechniqueMain\n", 0),
              0u);
    EXPECT_EQ(plain.fragment().find("PLAIN_COLOUR 1"), std::string::npos);
    EXPECT_EQ(plain.fragments[gfx::kOpaqueTexels].find("PLAIN_COLOUR 1"), std::string::npos);
    // Other still gets an opaque-texels variant, but both of its plain-colour entries stay empty
    // strings.
    EXPECT_FALSE(other.fragments[gfx::kOpaqueTexels].empty());
    EXPECT_TRUE(other.fragments[gfx::kPlainColour].empty());
    EXPECT_TRUE(other.fragments[gfx::kPlainColour | gfx::kOpaqueTexels].empty());
}

TEST(EffectSource, RejectsMalformedFiles)
{
    struct Case
    {
        const char* text;
        const char* errorPart;
    };
    // Cases: no vertex section, no technique, a technique name used twice, an unknown filter
    // value, an unknown section name, and a @technique line with no name, which is reported as an
    // unknown section.
    const Case cases[] = {
        {"@technique T\nx\n", "no @vertex"},
        {"@vertex\nx\n", "no @technique"},
        {"@vertex\n@technique T\n@technique T\n", "defined twice"},
        {"@vertex\n@technique T filter=cubic\n", "unknown option"},
        {"@vertex\n@pixel\n", "unknown section"},
        {"@vertex\n@technique\n", "unknown section"},
    };
    for (const Case& c : cases)
    {
        gfx::EffectSource source;
        std::string error;
        // A fresh source and error string for each case, so no case sees another's output.
        EXPECT_FALSE(gfx::ParseEffectSource(c.text, source, error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << " gave " << error;
    }
}
} // namespace
