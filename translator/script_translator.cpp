/*
 * Drives one translation run. TranslateAll resets the known types, sets the folders and queues the
 * main file. It then repeatedly takes the first pending name in byte order and passes it to
 * TranslateFile until every queued name is done. TranslateFile reads one source and applies a
 * fixed sequence of text passes. Its FindIncludes pass grows the shared queue, and ProcessPersist
 * records members into owner_.
 */
#include "translator/script_translator.h"

#include "core/debug_stream.h"
#include "core/path_safety.h"
#include "core/whole_file.h"

#include <fstream>

namespace
{
bool ReadSource(const std::string& path, std::string& text)
{
    // The callback resizes text to the file's size and hands back its buffer, so the file lands
    // directly in the string. Only a full read counts as success.
    return ReadWholeFileInto(path, text.max_size(),
                             [&text](size_t size) -> void*
                             {
                                 text.resize(size);
                                 return text.data();
                             }) == WholeFileRead::Read;
}
} // namespace

int ScriptTranslator::TranslateAll(const std::string& fileName, PersistedMemberNames& owner)
{
    int read = 0;
    RegisterKnownTypes();
    owner_ = &owner;
    sourceFolder_ = kSourceFolder;
    outputFolder_ = kOutputFolder;
    cppFolder_ = kCppFolder;
    QueueFile(fileName);
    for (;;)
    {
        auto pending = fileQueue_.begin();
        while (pending != fileQueue_.end() && pending->second)
            ++pending;
        if (pending == fileQueue_.end())
            break;
        // Copied: the passes insert into the queue while this name is in use.
        const std::string name = pending->first;
        if (TranslateFile(name))
            ++read;
        // Marked done even when the read failed, so an unreadable file is not retried and the loop
        // moves on. The queue is never cleared, so a second call on one object skips names already
        // done.
        fileQueue_[name] = true;
    }
    return read;
}

bool ScriptTranslator::QueueFile(const std::string& name)
{
    // Include names come from script files; keep every read and write inside the two script folders.
    if (!IsSafeRelativePath(name))
    {
        debugStream << "Refused include \"" << name << "\"\n";
        return false;
    }
    // emplace leaves an existing entry untouched, so a file is translated at most once and include
    // cycles end.
    fileQueue_.emplace(name, false);
    return true;
}

bool ScriptTranslator::TranslateFile(const std::string& name)
{
    std::string text;
    if (!ReadSource(sourceFolder_ + name, text))
    {
        debugStream << "Could not open " << name << "\n";
        return false;
    }
    // Everything from the first zero byte on is dropped.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);

    RemoveAll(text, "#include \"dummy.h\"");
    // Runs before the other rewrites, so include lines are seen as written.
    FindIncludes(text);
    ReplaceAll(text, "\t", "    ");
    ReplaceAll(text, "qo_release", "//_release");
    ReplaceAll(text, "qo_addref", "//_addref");
    if (owner_ != nullptr)
        ProcessPersist(text, *owner_);
    // Longest form first. Removing "public" first would leave the colon or space of "public:" and
    // "public " behind.
    RemoveAll(text, "public:");
    RemoveAll(text, "public ");
    RemoveAll(text, "public");
    RemoveAll(text, "allocate");
    RemoveAll(text, "#pragma once");
    RemoveAll(text, "qo_new");
    ReplaceFuncdefs(text);
    ReplaceAll(text, " ref", " @");
    ReplaceAll(text, "->", ".");
    ReplaceAll(text, "NULL", "null");
    ReplaceMacroBraces(text, "_ptr", "@");
    ReplaceMacroBraces(text, "_obj", "");
    ReplaceMacroBraces(text, "_toRef", "@");

    // Opened in binary mode and truncated, so the previous output is replaced byte for byte.
    std::ofstream out(outputFolder_ + name, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        debugStream << "Could not open " << name << "\n";
        // Still true: the source was read, and TranslateAll counts reads, not writes.
        return true;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out)
        debugStream << "Could not write " << name << "\n";
    return true;
}
