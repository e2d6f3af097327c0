#pragma once

// Header-only: the tests and benchmarks of the world build their script entity classes from here.

#include <string>

// A script entity class as the engine expects one: the class implements entity_base, holds its qo_entity
// handle in property 0 and its position as floats in properties 2 and 3, then five more numbers or bools.
// `members` follow those nine; the constructor takes `parameters` and makes the handle before `body` runs.
inline std::string EntityClass(const std::string& name, const std::string& members = "",
                               const std::string& parameters = "", const std::string& body = "")
{
    return "class " + name +
           " : entity_base\n"
           "{\n"
           "    qo_entity@ self;\n"
           "    int spare;\n"
           "    float x;\n"
           "    float y;\n"
           "    float rotation;\n"
           "    int layer;\n"
           "    int face;\n"
           "    int face_v;\n"
           "    bool flip;\n" +
           members + "\n    " + name + "(" + parameters + ") { @self = qo_entity(this); " + body + " }\n}\n";
}
