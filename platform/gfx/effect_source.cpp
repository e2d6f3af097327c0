/*
 * Splits one effect file into GLSL sources. "@" lines set the GLSL version or open a section: a
 * vertex section, a common section shared by every fragment shader, or a named technique with its
 * sampler options. Each technique becomes up to kVariantCount fragment sources, each of them the
 * version header, its defines, the common code and the technique body. #line marks keep compiler
 * messages pointing at the file's own lines.
 */
#include "platform/gfx/effect_source.h"

#include <sstream>

namespace gfx
{
namespace
{
// Runs the technique's own main, renamed by a macro, then drops what it wrote with alpha below 1.
constexpr const char* kOpaqueTexelsMain = "\n#undef main\n"
                                          "void main()\n"
                                          "{\n"
                                          "    TechniqueMain();\n"
                                          "    if (fragColour.a < 1.0)\n"
                                          "        discard;\n"
                                          "}\n";

// A line that starts with "@" always gives at least one word, so words[0] below always exists.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
    {
        words.push_back(word);
    }
    return words;
}

// Later options override earlier ones, so "filter=point filter=linear" ends linear.
bool ParseSamplerOption(const std::string& option, SamplerState& sampler)
{
    if (option == "filter=linear")
    {
        sampler.linear = true;
    }
    else if (option == "filter=point")
    {
        sampler.linear = false;
    }
    else if (option == "address=clamp")
    {
        sampler.wrap = false;
    }
    else if (option == "address=wrap")
    {
        sampler.wrap = true;
    }
    else
    {
        return false;
    }
    return true;
}
} // namespace

bool ParseEffectSource(const std::string& text, EffectSource& source, std::string& error)
{
    enum class Section
    {
        None,
        Vertex,
        Common,
        Technique,
    };
    // Starts from an empty result; after a failure it may still hold the techniques read so far.
    source = EffectSource{};
    std::string version = "330 core";
    std::string vertexBody;
    std::string commonBody;
    bool sawVertex = false;
    Section section = Section::None;
    std::vector<std::string> bodies;

    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        // Drops the carriage return of Windows line ends so that "@vertex\r" still matches.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        // Only a line whose very first character is "@" is a section line; an indented one is body
        // text.
        if (!line.empty() && line[0] == '@')
        {
            std::vector<std::string> words = SplitWords(line);
            const std::string where = "line " + std::to_string(lineNumber) + ": ";
            if (words[0] == "@version" && words.size() >= 2)
            {
                // Takes the rest of the line from the second word on, so "@version 450 core" keeps
                // "450 core" with its inner spacing.
                version = line.substr(line.find(words[1]));
            }
            else if (words[0] == "@vertex" && words.size() == 1)
            {
                section = Section::Vertex;
                sawVertex = true;
            }
            else if (words[0] == "@common" && words.size() == 1)
            {
                section = Section::Common;
            }
            else if (words[0] == "@technique" && words.size() >= 2)
            {
                TechniqueSource technique;
                technique.name = words[1];
                for (size_t i = 2; i < words.size(); ++i)
                {
                    if (!ParseSamplerOption(words[i], technique.sampler))
                    {
                        error = where + "unknown option " + words[i];
                        return false;
                    }
                }
                // Technique names must be unique. A technique's index in source.techniques is also
                // its index in bodies.
                for (const TechniqueSource& other : source.techniques)
                {
                    if (other.name == technique.name)
                    {
                        error = where + "technique " + technique.name + " defined twice";
                        return false;
                    }
                }
                source.techniques.push_back(technique);
                bodies.emplace_back();
                section = Section::Technique;
            }
            else
            {
                error = where + "unknown section line " + line;
                return false;
            }
            // Compiler messages name the file's own lines.
            const std::string mark = "#line " + std::to_string(lineNumber + 1) + "\n";
            if (section == Section::Vertex)
            {
                vertexBody += mark;
            }
            else if (section == Section::Common)
            {
                commonBody += mark;
            }
            else if (section == Section::Technique)
            {
                bodies.back() += mark;
            }
            continue;
        }
        // Lines before the first section belong to no section and are dropped.
        std::string* target = nullptr;
        switch (section)
        {
        case Section::Vertex:
            target = &vertexBody;
            break;
        case Section::Common:
            target = &commonBody;
            break;
        case Section::Technique:
            target = &bodies.back();
            break;
        case Section::None:
            break;
        }
        if (target != nullptr)
        {
            *target += line;
            *target += '\n';
        }
    }
    if (!sawVertex)
    {
        error = "no @vertex section";
        return false;
    }
    if (source.techniques.empty())
    {
        error = "no @technique section";
        return false;
    }
    // The version header comes first in every source, before any #define, since GLSL requires
    // #version first.
    const std::string header = "#version " + version + "\n";
    source.vertex = header + vertexBody;
    for (size_t i = 0; i < source.techniques.size(); ++i)
    {
        const bool mentionsPlainColour = bodies[i].find("PLAIN_COLOUR") != std::string::npos;
        for (unsigned variant = 0; variant < kVariantCount; ++variant)
        {
            // Plain-colour variants are skipped, their text left empty, unless the technique's own
            // body mentions PLAIN_COLOUR; a mention only in the common section does not count.
            if ((variant & kPlainColour) != 0 && !mentionsPlainColour)
            {
                continue;
            }
            std::string& text = source.techniques[i].fragments[variant];
            text = header;
            text += (variant & kPlainColour) != 0 ? "#define PLAIN_COLOUR 1\n" : "";
            // The technique's main is renamed by a macro; kOpaqueTexelsMain, appended after the
            // body, undefines that macro and supplies the real main that calls it.
            text += (variant & kOpaqueTexels) != 0 ? "#define main TechniqueMain\n" : "";
            text += commonBody + bodies[i];
            text += (variant & kOpaqueTexels) != 0 ? kOpaqueTexelsMain : "";
        }
    }
    return true;
}
} // namespace gfx
