#pragma once
// Waiting for a moment when no other program holds the message files open: a board that
// sought a file's end before one of our writes has written by then, and a slot it could
// still have written into is ours alone. The append, its rewrites in place and the carrying
// of a Compress's late arrivals all wait through here.
#include <vector>

#include "msgbase/file_holders.h"

struct FileOps;
struct MessageBase;
class LockWaiter;

/// The screen's part in a wait, where it has one: told whom the wait is for after each
/// pause, and able to stop it (Esc).
struct LetGoWatch {
    LockWaiter* waiter = nullptr;
    bool waited = false;   // the waiter was asked: its stop_waiting is owed when the job ends
    bool stopped = false;  // the operator stopped the waiting: no more pauses
};

/// Pauses once while another program holds the files; false when none does, or when the
/// watch's waiter (asked after the pause with the first holder's name) stops the waiting.
bool pause_while_held(const std::vector<HeldFile>& files, const FileOps& ops,
                      LetGoWatch* watch = nullptr);

/// Pauses once for a board's record that has not come yet; false when the watch's waiter
/// (asked after the pause) stops the waiting.
bool pause_for_record(const FileOps& ops, LetGoWatch* watch);

/// Waits, up to a second of pauses, until no other program holds the files open.
void wait_until_let_go(const std::vector<HeldFile>& files, const FileOps& ops,
                       LetGoWatch* watch = nullptr);
/// The same for the base's two open files.
void wait_until_let_go(const MessageBase& base, const FileOps& ops, LetGoWatch* watch = nullptr);
