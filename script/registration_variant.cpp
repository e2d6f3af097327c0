/*
 * Picks the generic-wrapper registrations when the linked script library reports it was built for
 * maximum portability.
 */
#include "script/registration_variant.h"

#include <angelscript.h>

#include <cstring>

RegistrationVariant LibraryRegistrationVariant()
{
    return std::strstr(AngelScript::asGetLibraryOptions(), "AS_MAX_PORTABILITY") != nullptr
               ? RegistrationVariant::Portable
               : RegistrationVariant::Native;
}
