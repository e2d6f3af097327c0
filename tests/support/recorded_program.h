#pragma once

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <string>
#include <vector>

// A program of the given name first on PATH for the object's life, which records the arguments of each
// start, for tests of code that starts programs (a browser opener, say). PATH is restored after.
class RecordedProgram
{
public:
    explicit RecordedProgram(const std::string& name);
    RecordedProgram(const RecordedProgram&) = delete;
    RecordedProgram& operator=(const RecordedProgram&) = delete;

    // Waits until `count` starts have been recorded (or the deadline passes) and returns what each got,
    // every argument in brackets ("[a][b c]"), sorted.
    std::vector<std::string>
    WaitForStarts(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    TempDir dir_;
    std::string path_;
    ScopedEnv pathEnv_;
};
