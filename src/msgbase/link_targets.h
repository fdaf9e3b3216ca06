#pragma once
// Where the message files really are. A base's files may be symbolic links to a board's own
// files elsewhere; whatever replaces them (a Compress, its recovery) works beside the files
// the links name, so the links stay links to the board's files.
#include <string>

#include "msgbase/message_base.h"

/// The file a path names: the end of its chain of links, or the path itself when it is not
/// a link (or the chain cannot be followed).
std::string link_target(const std::string& path, const FileOps& ops = system_file_ops());
/// The directory holding a path's file, ending in '/' ("" for the current directory).
std::string directory_of(const std::string& path);

/// False, with failure naming the file (step opening), when a message file's path is a link
/// that leads nowhere (it is not followed to create a file) or names something other than an
/// ordinary file (a device, a pipe, a directory). A missing file is fine: it gets created.
bool check_base_files(const MessageBase& base, FileFailure& failure,
                      const FileOps& ops = system_file_ops());
