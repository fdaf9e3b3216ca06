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
    const int clock = seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
    std::string digits = std::to_string(date->key());
    digits += std::to_string(1000000 + clock).substr(1);
    return digits;
}

/// The references with id behind them, the oldest dropped beyond the kept number.
std::string references_with(const std::string& references, const std::string& id) {
    std::string all = references.empty() ? id : references + " " + id;
    std::size_t count = 0;
    for (char c : all) count += c == '<';
    while (count-- > references_kept) all.erase(0, all.find(' ') + 1);
    return all;
}

}  // namespace

std::string message_id(const MessageHeader& header, std::span<const std::uint8_t> body) {
    ContentHash hash;
    hash.add(header_text(header.date));
    hash.add(header_text(header.time));
    hash.add(header_text(header.from));
    hash.add(header_text(header.to));
    hash.add(header_text(header.re));
    hash.add(body);
    std::string id = "<";
    id += stamp_digits(header);
    if (id.size() > 1) id += '.';
    id += hex_digits(hash.value());
    id += "@papyron.invalid>";
    return id;
}

void MailThreads::seen(const MessageHeader& header) {
    const auto answered = answers_.find(header);
    answered_.push_back(static_cast<std::uint32_t>(answered.value_or(0)));
    answers_.add(header);
}

ThreadHeaders MailThreads::exported(const MessageHeader& header,
                                    std::span<const std::uint8_t> body) {
    return exported(message_id(header, body));
}

ThreadHeaders MailThreads::exported(std::string id) {
    ThreadHeaders headers{std::move(id), {}, {}};
    const auto position = static_cast<std::uint32_t>(answered_.size());
    const auto parent = references_.find(answered_.back());
    if (parent != references_.end()) {
        const std::string& chain = parent->second;
        headers.in_reply_to = chain.substr(chain.rfind(' ') + 1);  // npos + 1 is 0
        headers.references = chain;
    }
    references_[position] = references_with(headers.references, headers.message_id);
    return headers;
}
