#pragma once
// Which earlier message a reply answers. A reply's subject is "(N)-" and the answered
// subject, cut to fit; N is the answered message's number when the reply was written, and a
// Compress renumbers messages while subjects stay, so the number alone goes stale. The rule,
// as mail readers thread by subject: the message at position N when it comes before the reply
// and its subject agrees; else the nearest earlier message whose subject agrees and whose
// sender is the reply's addressee; else none. Two subjects agree when, without their "(N)-"
// prefixes, they are equal as far as the shorter of the two (the field cuts a reply's subject).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "msgbase/header.h"

/// N of a subject that begins "(N)-"; nullopt when it does not (the message is no reply).
std::optional<std::uint32_t> reply_prefix_number(std::string_view re);
/// The subject without every leading "(N)-": a reply to a reply carries two.
std::string_view subject_without_prefixes(std::string_view re);
/// Whether two subjects agree: without their prefixes, equal as far as the shorter.
bool subjects_agree(std::string_view a, std::string_view b);

/// The rule for every message of a base in file order, without going back over the whole
/// base for each reply: each message is asked about, then added.
class AnsweredMessages {
  public:
    /// The position (from 1) of the message that reply, the next to be added, answers
    /// among those added so far.
    std::optional<std::size_t> find(const MessageHeader& reply) const;
    void add(const MessageHeader& header);

  private:
    bool agrees(std::size_t position, std::string_view reply_subject) const;
    std::string_view subject(std::size_t position) const;
    // The subjects without prefixes back to back, each ending where the next starts: a few
    // bytes a message, not a string each (an export threads a whole base).
    std::string subjects_;
    std::vector<std::uint32_t> subject_ends_;                                // by position - 1
    std::unordered_map<std::string, std::vector<std::uint32_t>> by_sender_;  // positions
};

/// The position (from 1) of the message that records[reply - 1] answers, where records[i]
/// is the message at position i + 1.
std::optional<std::size_t> answered_message(std::span<const MessageHeader> records,
                                            std::size_t reply);
