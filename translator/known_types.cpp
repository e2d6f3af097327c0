/*
 * Builds the translator's tables of known engine types from the constant tables: a kind per type
 * name, an ordered list of type names with their indices, and each type's members parsed from
 * one-line declarations. RegisterKnownTypes clears all four tables first, so it can run again on
 * the same object.
 */
#include "translator/script_translator.h"

#include "translator/known_type_declarations.h"

#include <string_view>
#include <utility>

void ScriptTranslator::AddType(const std::string& name)
{
    TranslatorType type;
    type.name = name;
    // Assigning replaces any type already under this name, dropping its members.
    types_[name] = std::move(type);
}

void ScriptTranslator::AddTypeName(const std::string& name)
{
    // The index is taken before the push, so it is the name's position. A repeated name is
    // appended again, and its index moves to the new position.
    typeNameIndex_[name] = typeNames_.size();
    typeNames_.push_back(name);
}

void ScriptTranslator::AddMember(const std::string& typeName, const std::string& declaration)
{
    TranslatorMember member;
    std::string token;
    // A leading "array" token, possibly twice, sets the depth, and the token after them is the
    // member type. After an optional "@" or "ref", one token per depth level is skipped before the
    // name. "float length() const" gives type float, name length, and "(" makes it a method.
    std::size_t p = NextToken(declaration, 0, token);
    if (token == "array")
    {
        member.arrayDepth = 1;
        p = NextToken(declaration, p, token);
        if (token == "array")
        {
            member.arrayDepth = 2;
            p = NextToken(declaration, p, token);
        }
        p = NextToken(declaration, p, token);
    }
    member.typeName = token;
    p = NextToken(declaration, p, token);
    if (token == "@" || token == "ref")
    {
        member.isHandle = true;
        p = NextToken(declaration, p, token);
    }
    for (int closing = 0; closing < member.arrayDepth; ++closing)
        p = NextToken(declaration, p, token);
    member.name = token;
    NextToken(declaration, p, token);
    member.isMethod = token == "(";

    auto found = types_.find(typeName);
    if (found == types_.end())
    {
        AddType(typeName);
        found = types_.find(typeName);
    }
    // Copied into the map before the move into the list. A repeated name overwrites the map entry
    // but appears twice in memberList.
    found->second.members[member.name] = member;
    found->second.memberList.push_back(std::move(member));
}

void ScriptTranslator::RegisterKnownTypes()
{
    typeKinds_.clear();
    typeNames_.clear();
    typeNameIndex_.clear();
    types_.clear();

    for (const KnownTypeKind& kind : kKnownTypeKinds)
        typeKinds_[std::string(kind.name)] = kind.kind;
    // Fixed order, so bool gets index 0 and array index 6.
    for (std::string_view name : {"bool", "int", "uint", "float", "string", "vec2", "array"})
        AddTypeName(std::string(name));
    std::string_view current;
    for (const KnownTypeDeclaration& entry : kKnownTypeDeclarations)
    {
        if (entry.type != current)
        {
            current = entry.type;
            AddType(std::string(current));
        }
        AddMember(std::string(entry.type), std::string(entry.declaration));
    }
}
