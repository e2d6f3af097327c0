#pragma once

#include <map>
#include <string>
#include <vector>

// Kind numbers of the known-type table.
enum TranslatorTypeKind : int
{
    kTranslatorReferenceType = 3,
    kTranslatorValueType = 4,
    kTranslatorPrimitiveType = 5,
};

// One property or method of an engine type, cut from its script declaration.
struct TranslatorMember
{
    std::string typeName;
    std::string name;
    bool isMethod = false;
    int arrayDepth = 0;
    bool isHandle = false;
};

struct TranslatorType
{
    std::string name;
    // A later member of the same name replaces the earlier one here...
    std::map<std::string, TranslatorMember> members;
    // ...while overloads all stay here, in declaration order.
    std::vector<TranslatorMember> memberList;
};
