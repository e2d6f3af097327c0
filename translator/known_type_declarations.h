#pragma once

#include <span>
#include <string_view>

struct KnownTypeKind
{
    std::string_view name;
    int kind;
};

// One script declaration of an engine type; entries of one type stand together, types in table order.
struct KnownTypeDeclaration
{
    std::string_view type;
    std::string_view declaration;
};

extern const std::span<const KnownTypeKind> kKnownTypeKinds;
extern const std::span<const KnownTypeDeclaration> kKnownTypeDeclarations;
