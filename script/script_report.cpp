/*
 * Turns AngelScript compiler messages and failed script runs into coloured reports on the debug
 * stream. ScriptMessageCallback is the engine's message callback and receives the AppFlags pointer
 * as its user data. ReportScriptFailure is called once Execute has returned something other than
 * finished; it returns the same text it printed, without colour, in a ScriptFailure. Each report
 * prints a coloured tag line followed by grey location lines. Run-time section names pass through
 * SectionForReport, while compiler messages print their section whole.
 */
#include "script/script_report.h"

#include "core/app_flags.h"
#include "core/debug_stream.h"
#include "script/console_colour.h"

#include <algorithm>

using namespace AngelScript;

namespace
{
// The length of "content_src/scripts/as/", which the reports leave out.
constexpr std::string::size_type kSourceFolderLength = 23;
// A runaway recursion ends with a call stack of many thousand levels; the innermost tell the story.
constexpr asUINT kMostReportedLevels = 64;
} // namespace

std::string SectionForReport(const char* sectionName)
{
    // A null section name gives an empty string, so the location line still prints its brackets,
    // with nothing before them.
    if (sectionName == nullptr)
        return "";
    // The cut goes by length only. For example, "content_src/scripts/as/main.as" (30 characters)
    // becomes "main.as", because the first 23 characters are dropped whatever they hold.
    std::string name(sectionName);
    // A name no longer than the folder cannot carry it; it is shown whole rather than read past its end.
    return name.size() > kSourceFolderLength ? name.substr(kSourceFolderLength) : name;
}

void ScriptMessageCallback(const asSMessageInfo* message, void* appFlags)
{
    // Information messages produce no output at all. Warnings and errors each print two lines and
    // a blank line.
    if (message->type == asMSGTYPE_INFORMATION)
        return;
    ConsoleColour colour = ConsoleColour::Warning;
    const char* word = "WARN ";
    if (message->type == asMSGTYPE_ERROR)
    {
        // appFlags is the user pointer given with the callback and may be null. Only an error
        // clears fullscreenWanted; warnings leave it as it was.
        if (appFlags != nullptr)
            static_cast<AppFlags*>(appFlags)->fullscreenWanted = false;
        colour = ConsoleColour::Error;
        word = "ERROR";
    }
    SetConsoleColour(colour);
    debugStream << word << ":";
    SetConsoleColour(ConsoleColour::Normal);
    debugStream << " " << message->message << "\n";
    SetConsoleColour(ConsoleColour::Grey);
    SetConsoleColour(colour);
    debugStream << "     :";
    SetConsoleColour(ConsoleColour::Grey);
    // The location line uses the raw section, row and column. Row 12 and column 5 print as "     :
    // <section> [ 12, 5]".
    debugStream << " " << (message->section ? message->section : "") << " [ " << message->row << ", "
                << message->col << "]\n\n";
    SetConsoleColour(ConsoleColour::Normal);
}

ScriptFailure ReportScriptFailure(asIScriptContext* context, int result)
{
    ScriptFailure failure;
    SetConsoleColour(ConsoleColour::Error);
    debugStream << "ERROR:";
    SetConsoleColour(ConsoleColour::Normal);
    // Both early returns leave the ScriptFailure at its defaults: exception is false and both
    // strings are empty.
    if (result == asEXECUTION_ABORTED)
    {
        debugStream << " The script was aborted before it could finish. Probably ittimed out."
                    << "\n";
        return failure;
    }
    // Any other non-finished result, such as an engine error code, is printed as its number.
    if (result != asEXECUTION_EXCEPTION)
    {
        debugStream << " The script ended for some unforeseen reason (" << result << ")."
                    << "\n";
        return failure;
    }

    failure.exception = true;
    const char* exceptionText = context->GetExceptionString();
    failure.description = exceptionText ? exceptionText : "";
    // The function may be null, in which case the section on the exception line is printed empty.
    asIScriptFunction* function = context->GetExceptionFunction();

    debugStream << " The script ended with an exception."
                << "\n";
    SetConsoleColour(ConsoleColour::Error);
    debugStream << "     :";
    SetConsoleColour(ConsoleColour::Grey);
    debugStream << " " << SectionForReport(function ? function->GetScriptSectionName() : nullptr)
                << " [ line " << context->GetExceptionLineNumber() << " ]"
                << "\n";
    SetConsoleColour(ConsoleColour::Error);
    debugStream << "     :";
    SetConsoleColour(ConsoleColour::Grey);
    debugStream << " " << failure.description << "\n";

    const asUINT levels = context->GetCallstackSize();
    // Only the innermost 64 levels are listed. For example, a stack of 5000 levels prints 64 lines
    // and then "... 4936 more levels".
    const asUINT reported = std::min(levels, kMostReportedLevels);
    for (asUINT level = 0; level < reported; ++level)
    {
        // Level 0 is the innermost frame, so callStack lists frames from the point of the
        // exception outwards.
        asIScriptFunction* levelFunction = context->GetFunction(level);
        // The declaration includes the object name but not the namespace. A level without a
        // function prints an empty declaration.
        const char* declaration = levelFunction ? levelFunction->GetDeclaration(true, false) : "";
        const char* sectionName = nullptr;
        int column = 0;
        const int line = context->GetLineNumber(level, &column, &sectionName);
        const std::string section = SectionForReport(sectionName);
        // The position reads, for example, "12, 5\n", and the same text ends both the printed line
        // and the callStack entry.
        const std::string position = std::to_string(line) + ", " + std::to_string(column) + "\n";

        SetConsoleColour(ConsoleColour::Normal);
        debugStream << declaration << " ";
        SetConsoleColour(ConsoleColour::Grey);
        debugStream << section << " : ";
        SetConsoleColour(ConsoleColour::Normal);
        debugStream << position;
        // callStack receives the printed text with the colour changes left out, one line per
        // level.
        failure.callStack += std::string(declaration) + " " + section + " : " + position;
    }
    if (levels > reported)
    {
        const std::string rest = "... " + std::to_string(levels - reported) + " more levels\n";
        debugStream << rest;
        failure.callStack += rest;
    }
    debugStream << "\n";
    return failure;
}
