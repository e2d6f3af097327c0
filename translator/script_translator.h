#pragma once

#include "translator/persisted_member_names.h"
#include "translator/translator_type.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Rewrites the game's script sources, written in a dialect that also compiles as C++, into AngelScript by
// plain text rewriting, following the includes from the main file. One object serves one run.
class ScriptTranslator
{
public:
    // Translates fileName and everything it includes, from the source folder into the output folder
    // (both relative to the working directory), and adds every member marked `persist` to owner.
    // Returns how many source files it read: 0 when the sources are absent.
    int TranslateAll(const std::string& fileName, PersistedMemberNames& owner);
    // False when the source file could not be read.
    bool TranslateFile(const std::string& name);

    // The rewriting passes; each changes text in place.
    static void RemoveAll(std::string& text, std::string_view s);
    static void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
    void FindIncludes(const std::string& text);
    static void ProcessPersist(std::string& text, PersistedMemberNames& table);
    // The name of the class whose "class " stands last at or before position; empty when there is none.
    static std::string FindEnclosingClass(const std::string& text, std::size_t position);
    static void ReplaceFuncdefs(std::string& text);
    static void ReplaceMacroBraces(std::string& text, std::string_view word, std::string_view replacement);
    // Rewrites each array<X> into X[]; not part of the translation.
    static void ReplaceArrays(std::string& text);

    // Adds name to the file queue as not done unless it is there already. Names that would leave the
    // source folder are refused with a log line.
    bool QueueFile(const std::string& name);
    static bool IsWordBoundaryBefore(const std::string& text, std::size_t position);

    // One token of a C-like text from position; returns the position just after it. The end of the view
    // and a zero byte both end the text.
    static std::size_t NextToken(std::string_view text, std::size_t position, std::string& token);

    void RegisterKnownTypes();
    void AddType(const std::string& name);
    void AddMember(const std::string& typeName, const std::string& declaration);
    void AddTypeName(const std::string& name);

    const std::map<std::string, bool>& fileQueue() const { return fileQueue_; }
    const std::map<std::string, int>& typeKinds() const { return typeKinds_; }
    const std::vector<std::string>& typeNames() const { return typeNames_; }
    const std::map<std::string, std::size_t>& typeNameIndex() const { return typeNameIndex_; }
    const std::map<std::string, TranslatorType>& types() const { return types_; }

    static constexpr const char* kSourceFolder = "content_src/scripts/source/";
    static constexpr const char* kOutputFolder = "content_src/scripts/as/";
    static constexpr const char* kCppFolder = "content_src/scripts/cpp/";

private:
    PersistedMemberNames* owner_ = nullptr;
    std::string sourceFolder_ = kSourceFolder;
    std::string outputFolder_ = kOutputFolder;
    std::string cppFolder_ = kCppFolder;
    // File name -> done; std::map orders the names byte-wise.
    std::map<std::string, bool> fileQueue_;

    std::map<std::string, int> typeKinds_;
    std::vector<std::string> typeNames_;
    std::map<std::string, std::size_t> typeNameIndex_;
    std::map<std::string, TranslatorType> types_;
};
