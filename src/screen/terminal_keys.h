#pragma once
// What a terminal's bytes mean as the program's keys: the sequences terminals send, bound to
// KeyCodes, and the decoder that takes the first key from the bytes read so far. Free of any
// terminal library, so that every sequence can be checked without a terminal.
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "screen/keys.h"

struct KeySequence {
    std::string_view bytes;
    KeyCode key;
};

/// A terminfo key capability and the key it stands for.
struct CapabilityKey {
    const char* name;
    KeyCode key;
};

/// Byte sequences bound to keys; a sequence is bound to one key only.
class KeyTable {
  public:
    /// Binds the bytes unless they are bound already: the first binding wins.
    bool bind(std::string_view bytes, KeyCode key);
    /// The key the bytes are bound to, 0 when none.
    KeyCode find(std::string_view bytes) const;
    /// Whether a longer bound sequence starts with the bytes.
    bool starts_longer(std::string_view bytes) const;
    const std::map<std::string, KeyCode, std::less<>>& entries() const { return entries_; }

  private:
    std::map<std::string, KeyCode, std::less<>> entries_;
};

/// The sequences the program binds itself, whatever a terminal's description says.
std::span<const KeySequence> builtin_key_sequences();
/// The terminfo key capabilities the program reads, with their keys.
std::span<const CapabilityKey> capability_keys();
/// A sequence from a terminal's description, copied out of it.
struct DescribedKey {
    std::string bytes;
    KeyCode key;
};

/// The built-in sequences, then those a terminal's description adds (escape sequences only).
KeyTable make_key_table(std::span<const DescribedKey> described);

struct DecodedKey {
    enum class Kind { key, need_more, rejected };
    Kind kind = Kind::rejected;
    KeyCode key = 0;         // for Kind::key
    std::size_t length = 0;  // the bytes it takes up (Kind::key and Kind::rejected)
    bool operator==(const DecodedKey&) const = default;
};

/// The first key in the bytes (not empty). A sequence cut short asks for more bytes, unless
/// `waited` says that none came within the Esc delay: then it is taken as it stands.
DecodedKey decode_key(std::string_view bytes, const KeyTable& table, bool waited);
