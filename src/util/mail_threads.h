#pragma once
// The headers that let a mail reader thread an export: each message's Message-ID, made from
// its own content (so it stays with the message through Compress and differs between
// messages), and for a reply whose answered message is in the same export, In-Reply-To and
// References (the answered message's References and its ID, the last ten at most).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/answered_message.h"
#include "msgbase/header.h"
#include "util/content_hash.h"

/// "<19880305140709.0123456789abcdef@papyron.invalid>": the stored date and time when they
/// parse, and a hash of date, time, From, To, Re and the stored body bytes.
std::string message_id(const MessageHeader& header, std::span<const std::uint8_t> body);

/// The same IDs for a few messages at a time, their hashes worked out side by side
/// (hash_values): an mbox export hashes every body.
class MessageIdBatch {
  public:
    static constexpr std::size_t batch_size = 4;
    /// Adds a message (its body read only here); true when the batch is full.
    bool add(const MessageHeader& header, std::span<const std::uint8_t> body);
    /// The IDs of the messages added since the last take, in order, for the caller to move.
    std::span<std::string> take();

  private:
    std::array<HashWords, batch_size> words_;
    std::array<std::string, batch_size> stamps_, ids_;
    std::size_t waiting_ = 0;
};

struct ThreadHeaders {
    std::string message_id;
    std::string in_reply_to;  // empty: no answered message in the export
    std::string references;
};

class MailThreads {
  public:
    /// Every message of the base from position 1 on, exported or not, in file order.
    void seen(const MessageHeader& header);
    /// The headers of the message last seen, which is exported.
    ThreadHeaders exported(const MessageHeader& header, std::span<const std::uint8_t> body);
    /// The same from the message's ID (message_id), made beforehand.
    ThreadHeaders exported(std::string message_id);

  private:
    std::string_view id_at(std::uint32_t position) const;

    AnsweredMessages answers_;
    std::vector<std::uint32_t> answered_;  // by position - 1; 0: none
    // The IDs of exported messages back to back, and where each ends (0: not exported), by
    // position - 1: a message's References are its nearest exported ancestors' IDs, found
    // again through answered_ when a reply asks, not kept as a text for each message.
    std::string ids_;
    std::vector<std::uint32_t> id_ends_;
};
