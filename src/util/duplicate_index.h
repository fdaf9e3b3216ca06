#pragma once
// The messages of a base by their content, so that an import can tell an exact duplicate of
// one it holds: the same record bytes (all but the number and the body's place and length,
// which every append sets) and the same body bytes. A hash finds the candidates; the bytes
// themselves decide.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "msgbase/message_base.h"

class DuplicateIndex {
  public:
    /// Reads every message of the base (its bodies through a window); a UtilError (3) naming
    /// the file when a read fails.
    explicit DuplicateIndex(MessageBase& base);
    /// Whether the base holds a message with this record's fields and body.
    bool holds(const MessageHeader& header, std::span<const std::uint8_t> body);
    /// The same, its content_hash_of already known.
    bool holds(std::uint64_t hash, const MessageHeader& header, std::span<const std::uint8_t> body);
    /// A message now in the base at position number, of this content_hash_of.
    void add(std::uint64_t hash, unsigned number) { positions_.emplace(hash, number); }

  private:
    MessageBase& base_;
    std::unordered_multimap<std::uint64_t, unsigned> positions_;  // by content hash
    std::vector<std::uint8_t> body_;                              // a candidate's body
};

/// The hash of a message's content as the index compares it.
std::uint64_t content_hash_of(const MessageHeader& header, std::span<const std::uint8_t> body);
/// Whether two messages have the same content: record bytes but number, body place and
/// length, and body bytes.
bool same_content(const MessageHeader& a, std::span<const std::uint8_t> a_body,
                  const MessageHeader& b, std::span<const std::uint8_t> b_body);
