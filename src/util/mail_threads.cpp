/*
 * Builds the IDs of messages and the headers that link replies to them. An ID is a date stamp and
 * a content hash; message_id makes one at a time, while MessageIdBatch gathers several and hashes
 * them together, both through add_content and id_of. MailThreads keeps a slot for each message in
 * two parallel vectors. A message must go through seen before exported, which works on the last
 * slot.
 */
#include "util/mail_threads.h"

#include "util/content_hash.h"
#include "util/dates.h"

namespace {

constexpr std::size_t references_kept = 10;  // as mail programs trim a long thread

/// "yyyymmddhhmmss" of the stored date and time; empty when the date does not parse.
std::string stamp_digits(const MessageHeader& header) {
    const auto date = parse_header_date(header_text(header.date));
    if (!date) return {};
    const int seconds = parse_header_time(header_text(header.time)).value_or(0);
    // 50829 seconds give 140000 + 700 + 9 = 140709, that is 14:07:09.
    const int clock = seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
    std::string digits = std::to_string(date->key());
    // Adding 1000000 and dropping the leading 1 keeps the zeros: 00:05:00 is 500, then 1000500,
    // then "000500".
    digits += std::to_string(1000000 + clock).substr(1);
    return digits;
}

}  // namespace

namespace {

/// What a message's ID is a hash of: date, time, From, To, Re and the stored body bytes.
template <typename Hash>
void add_content(Hash& hash, const MessageHeader& header, std::span<const std::uint8_t> body) {
    // The fields and their order are part of the ID: changing either gives messages new IDs, so
    // two exports of one base no longer match.
    hash.add(header_text(header.date));
    hash.add(header_text(header.time));
    hash.add(header_text(header.from));
    hash.add(header_text(header.to));
    hash.add(header_text(header.re));
    hash.add(body);
}

std::string id_of(const std::string& stamp, std::uint64_t hash) {
    std::string id = "<";
    id += stamp;
    if (id.size() > 1) id += '.';
    id += hex_digits(hash);
    id += "@papyron.invalid>";
    return id;
}

}  // namespace

std::string message_id(const MessageHeader& header, std::span<const std::uint8_t> body) {
    ContentHash hash;
    add_content(hash, header, body);
    return id_of(stamp_digits(header), hash.value());
}

bool MessageIdBatch::add(const MessageHeader& header, std::span<const std::uint8_t> body) {
    HashWords& words = words_[waiting_];
    words.clear();
    add_content(words, header, body);
    stamps_[waiting_] = stamp_digits(header);
    // After true the caller must take before adding again, as waiting_ would index past the
    // arrays.
    return ++waiting_ == batch_size;
}

std::span<std::string> MessageIdBatch::take() {
    std::uint64_t values[batch_size];
    hash_values({words_.data(), waiting_}, {values, waiting_});
    for (std::size_t i = 0; i < waiting_; ++i) ids_[i] = id_of(stamps_[i], values[i]);
    const std::size_t taken = waiting_;
    waiting_ = 0;
    // The span views ids_, so its strings must be used before the next take overwrites them.
    return {ids_.data(), taken};
}

void MailThreads::seen(const MessageHeader& header) {
    // Asked before this message is added, so a message is not matched with itself.
    const auto answered = answers_.find(header);
    answered_.push_back(static_cast<std::uint32_t>(answered.value_or(0)));
    id_ends_.push_back(0);
    answers_.add(header);
}

ThreadHeaders MailThreads::exported(const MessageHeader& header,
                                    std::span<const std::uint8_t> body) {
    return exported(message_id(header, body));
}

std::string_view MailThreads::id_at(std::uint32_t position) const {
    const std::uint32_t end = id_ends_[position - 1];
    if (end == 0) return {};
    // In "<a><b>" with end 6 the search back from 5 stops at 3 and yields "<b>".
    const std::size_t start = ids_.rfind('<', end - 1);  // each ID begins with its only '<'
    return std::string_view(ids_).substr(start, end - start);
}

ThreadHeaders MailThreads::exported(std::string id) {
    ThreadHeaders headers{std::move(id), {}, {}};
    const auto position = static_cast<std::uint32_t>(answered_.size());
    // The nearest exported ancestors, nearest first, as many as References keeps.
    std::string_view chain[references_kept];
    std::size_t count = 0;
    for (std::uint32_t parent = answered_.back(); parent != 0 && count < references_kept;
         parent = answered_[parent - 1]) {
        const std::string_view parent_id = id_at(parent);
        if (parent_id.empty()) break;  // the thread is cut where a message is not exported
        chain[count++] = parent_id;
    }
    if (count > 0) {
        headers.in_reply_to = chain[0];
        // References runs from oldest to nearest, so the chain is written backwards: C, B, A
        // becomes "A B C".
        for (std::size_t i = count; i-- > 0;) {
            headers.references += chain[i];
            if (i > 0) headers.references += ' ';
        }
    }
    // Appended only now: chain views ids_, and growing it earlier could leave those views
    // dangling.
    ids_ += headers.message_id;
    id_ends_[position - 1] = static_cast<std::uint32_t>(ids_.size());
    return headers;
}
