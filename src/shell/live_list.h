#pragma once
// The main screen's list following the files while the operator reads: messages that a
// board (or another instance) appends show up without a restart.
#include "messages/message_list.h"

/// Brings the list up to date with the files at the base's paths: reopens them when they were
/// replaced (a Compress elsewhere) and takes the count afresh. The page is drawn again when it
/// gains rows, when its messages moved or went, or when a mark on it changed, the highlight
/// kept on the same message where it still is; a list that was empty gets its first page and bar.
/// Nothing is done while another instance's Compress is between its renames. True when the screen
/// changed.
bool follow_the_base(MessageList list);
