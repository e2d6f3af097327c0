/*
 * Rewrites script source in place by plain substring search, not by tokens. It erases or replaces
 * every occurrence of a string, queues quoted "#include" names not yet in `fileQueue_`, blanks
 * each word-initial "persist" while recording the member under the nearest preceding class, and
 * strips the parentheses of funcdef declarations and macro words and turns array<T> into T[]. The
 * include, funcdef, brace and array passes report to debugStream when a match cannot be parsed,
 * and most of them then stop.
 */
#include "translator/script_translator.h"

#include "core/debug_stream.h"

namespace
{
bool IsBoundaryByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';';
}

std::size_t SkipBlanks(const std::string& text, std::size_t position)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    return position;
}
} // namespace

bool ScriptTranslator::IsWordBoundaryBefore(const std::string& text, std::size_t position)
{
    // True at the very start, or after a blank, a line end or ';'. So "xclass " does not match
    // "class ", but "};class " does.
    return position == 0 || (position <= text.size() && IsBoundaryByte(text[position - 1]));
}

void ScriptTranslator::RemoveAll(std::string& text, std::string_view s)
{
    if (s.empty())
        return;
    std::size_t p = text.find(s);
    while (p != std::string::npos)
    {
        text.erase(p, s.size());
        // The search resumes one past where the erased text began, so a copy of `s` formed by the
        // erase itself is left: removing "ab" from "aabb" leaves "ab".
        p = text.find(s, p + 1);
    }
}

void ScriptTranslator::ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    // Going on one byte after the hit would find `from` again inside a `to` that holds it, forever.
    const std::size_t step = to.find(from, 1) == std::string_view::npos ? 1 : to.size();
    std::size_t p = text.find(from);
    while (p != std::string::npos)
    {
        text.replace(p, from.size(), to);
        // With `from` "a" and `to` "aa", step is 2: "a" becomes "aa" and the next search starts at
        // 2, past the new text.
        p = text.find(from, p + step);
    }
}

void ScriptTranslator::FindIncludes(const std::string& text)
{
    std::size_t p = text.find("#include");
    while (p != std::string::npos)
    {
        // Each "#include" takes the next quoted name after it, wherever that is. A missing quote
        // pair ends the whole scan.
        const std::size_t a = text.find('"', p);
        const std::size_t b = a == std::string::npos ? std::string::npos : text.find('"', a + 1);
        if (b == std::string::npos)
        {
            debugStream << "Error finding includes\n";
            return;
        }
        const std::string name = text.substr(a + 1, b - a - 1);
        if (fileQueue_.find(name) == fileQueue_.end())
            QueueFile(name);
        p = text.find("#include", b + 1);
    }
}

std::string ScriptTranslator::FindEnclosingClass(const std::string& text, std::size_t position)
{
    if (text.empty())
        return {};
    // Searches back from `position` for a word-initial "class ". The name is the run after it up
    // to a blank, '{', ':' or line end: "class Foo : Base" gives "Foo", and a text ending right
    // after the name gives "".
    std::size_t hit = text.rfind("class ", position);
    while (hit != std::string::npos && !IsWordBoundaryBefore(text, hit))
        hit = hit == 0 ? std::string::npos : text.rfind("class ", hit - 1);
    if (hit == std::string::npos)
        return {};
    const std::size_t start = SkipBlanks(text, hit + 5);
    const std::size_t end = text.find_first_of(" {:\r\n", start);
    if (start >= text.size() || end == std::string::npos)
        return {};
    return text.substr(start, end - start);
}

void ScriptTranslator::ProcessPersist(std::string& text, PersistedMemberNames& table)
{
    for (std::size_t p = text.find("persist "); p != std::string::npos; p = text.find("persist ", p + 1))
    {
        if (!IsWordBoundaryBefore(text, p))
            continue;
        // The keyword is overwritten with seven blanks rather than erased, so the text keeps its
        // length and the search can resume just past p.
        text.replace(p, 7, 7, ' ');
        // For "persist int hp;", the blanks are skipped to "int", then past the space to "hp",
        // which ends at ';'.
        const std::size_t typeStart = SkipBlanks(text, p + 7);
        if (typeStart >= text.size())
            continue;
        const std::size_t typeEnd = text.find(' ', typeStart);
        if (typeEnd == std::string::npos)
            continue;
        const std::size_t nameStart = SkipBlanks(text, typeEnd);
        const std::size_t nameEnd = text.find_first_of(" ;\n\r", nameStart);
        // An empty name ("persist int ;") names no member to save.
        if (nameStart >= text.size() || nameEnd == std::string::npos || nameEnd == nameStart)
            continue;
        // With no class before the keyword, the keyword is still blanked but nothing is recorded.
        const std::string className = FindEnclosingClass(text, p);
        if (className.empty())
            continue;
        table[className].insert(text.substr(nameStart, nameEnd - nameStart));
    }
}

void ScriptTranslator::ReplaceFuncdefs(std::string& text)
{
    for (std::size_t p = text.find("funcdef "); p != std::string::npos; p = text.find("funcdef ", p + 1))
    {
        // For example, "funcdef void ( *Fn )(int)" becomes "funcdef void  Fn (int)".
        const std::size_t a = text.find("( ", p);
        const std::size_t b = a == std::string::npos ? std::string::npos : text.find(" )", a + 1);
        const std::size_t c = text.find('*', p);
        if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
        {
            debugStream << "Error replacing funcdefs\n";
            return;
        }
        // Only "( *name )" in that order can lose its three bytes without harm to the rest.
        if (!(a < c && c < b))
        {
            debugStream << "Error replacing funcdefs\n";
            continue;
        }
        // The ')' stands one past where " )" starts; deleting from the back keeps a and c valid.
        text.erase(b + 1, 1);
        text.erase(c, 1);
        text.erase(a, 1);
    }
}

void ScriptTranslator::ReplaceMacroBraces(std::string& text, std::string_view word,
                                          std::string_view replacement)
{
    if (word.empty())
        return;
    // Every match of `word`, even one inside a longer name, loses the '(' of the next "( " and the
    // ')' after the " )" that follows. The parentheses go before the word is replaced, because
    // both lie after p and a replacement of another length would shift them. With word "W" and
    // replacement "V", "W( a )" becomes "V a ".
    for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
    {
        const std::size_t a = text.find("( ", p);
        const std::size_t b = a == std::string::npos ? std::string::npos : text.find(" )", a + 1);
        if (b == std::string::npos)
        {
            debugStream << "Error replacing braces\n";
            return;
        }
        text.erase(b + 1, 1);
        text.erase(a, 1);
        text.replace(p, word.size(), replacement);
    }
}

void ScriptTranslator::ReplaceArrays(std::string& text)
{
    std::size_t p = text.find("array<");
    while (p != std::string::npos)
    {
        const std::size_t open = text.find('<', p);
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find('>', p);
        if (open == std::string::npos || close == std::string::npos || close < open)
        {
            debugStream << "Error replacing arrays\n";
            return;
        }
        const std::string element = text.substr(open + 1, close - open - 1);
        const std::string rewritten = element + "[]";
        // "array<int> a" becomes "int[] a", and the search resumes after the rewritten text.
        text.replace(p, close + 1 - p, rewritten);
        p = text.find("array<", p + rewritten.size());
    }
}
