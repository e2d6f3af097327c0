#pragma once

// Which of an add-on's two registrations to use: the one with native calling conventions, or the one
// with generic-convention wrappers, for a script library built without native calls.
enum class RegistrationVariant
{
    Native,
    Portable,
};

// Portable when the script library's option string names "AS_MAX_PORTABILITY", native otherwise.
RegistrationVariant LibraryRegistrationVariant();
