#pragma once
// A change to the message files that failed, as data: whoever tells the operator (a notice on
// the screen, a line on standard error) words it from these parts.
#include <string>

/// What was being done to the file when it failed.
enum class FileStep { writing, reading, copying, renaming, reopening };

struct FileFailure {
    std::string reason;  // plain words that go on after a colon: "the disk is full"
    std::string path;    // the file it concerns; empty when no one file is to blame
    FileStep step = FileStep::writing;
};

/// The reason for an errno in plain words: the causes an operator can act on said plainly,
/// the others by the system's own text with its first letter in lower case.
std::string plain_reason(int code);

/// The step as a word: "writing", "reading", ...
const char* step_word(FileStep step);
