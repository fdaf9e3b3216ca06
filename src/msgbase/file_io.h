#pragma once
// Whole reads and writes at a byte position, going on after short transfers; used inside
// the message base only.
#include <sys/types.h>

#include <cstddef>

#include "msgbase/message_base.h"

/// Reads up to size bytes at offset; returns the count read (less only at the end of file).
std::size_t read_at(int fd, void* data, std::size_t size, off_t offset);
/// Writes all size bytes at offset; false (errno set) when a write fails or makes no progress.
bool write_all(const FileOps& ops, int fd, const void* data, std::size_t size, off_t offset);
