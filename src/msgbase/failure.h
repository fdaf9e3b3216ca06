#pragma once
// A change to the message files that failed, as data: a failed file call's errno, or one of
// the file layer's own refusals, which no errno names. Both are worded here, once; whoever
// tells the operator (a notice on the screen, a line on standard error) builds the sentence
// around those words and adds its own next step.
#include <string>

/// What was being done to the file when it failed.
enum class FileStep { writing, reading, copying, renaming, reopening, opening };

/// The file layer's own refusals and failures that no errno names.
enum class FileRefusal {
    none,                  // a file call failed: its errno says why
    compress_unfinished,   // a Compress cut off between its renames: a start finishes it
    base_in_use,           // another program holds the write lock, and the wait was given up
    files_held_open,       // another program keeps a message file open (a board's host mode)
    base_full,             // a message more would be the 65,536th
    run_past_limit,        // a run of messages would pass 65,535
    header_file_overfull,  // the header file holds records past the 65,535th
    text_file_too_long,    // the text file would pass the format's 2 GB
    copy_too_large,        // a copy reached the largest size the file system allows
    text_file_shrank,      // the text file lost bytes while a Compress copied it
    header_file_ended,     // the header file ended before the message count it had
    stray_header_copy,     // a header copy that belongs to no Compress of these files
    owner_not_given,       // the copies cannot get the files' owner (detail: who owns them)
    link_leads_nowhere,    // a message file's path is a link to nothing (detail: its target)
    not_ordinary_file,     // a message file's path names a directory, a pipe, ... (detail)
};

struct FileFailure {
    int error = 0;                            // the errno of the file call that failed, or 0
    FileRefusal refusal = FileRefusal::none;  // the file layer's refusal, when no call failed
    std::string path;  // the file it concerns; empty when no one file is to blame
    FileStep step = FileStep::writing;
    std::string detail;  // the part of a refusal's words that varies: an owner, a link's target

    /// True once something failed or was refused.
    bool failed() const { return error != 0 || refusal != FileRefusal::none; }
    /// Why, in plain words that go on after a colon: "the disk is full", "a Compress has
    /// not finished"; empty when nothing failed.
    std::string reason() const;
};

/// A file call that failed with code on path.
FileFailure call_failure(int code, std::string path, FileStep step = FileStep::writing);
/// A refusal of the file layer (detail: the part of its words that varies).
FileFailure refusal_failure(FileRefusal refusal, FileStep step = FileStep::writing,
                            std::string detail = {});

/// A refusal in plain words, with its detail where the words take one.
std::string refusal_words(FileRefusal refusal, const std::string& detail = {});

/// The reason for an errno in plain words: the causes an operator can act on said plainly,
/// the others by the system's own text with its first letter in lower case.
std::string plain_reason(int code);

/// The step as a word: "writing", "reading", ...
const char* step_word(FileStep step);

/// Words that go on after a colon, made to begin a sentence: "The disk is full".
std::string sentence_start(std::string words);
