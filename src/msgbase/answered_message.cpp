/*
 * Finds the earlier message that a reply answers, starting from the "(N)-" prefix of its subject.
 * Messages are added in order and numbered by position from 1. The search tries position N first,
 * then the messages sent by the reply's addressee, latest first. Either way the subjects must
 * agree once their prefixes are stripped and the longer is cut to the shorter's length.
 */
#include "msgbase/answered_message.h"

#include <algorithm>

namespace {

/// The length of a "(N)-" at the subject's start (0 when there is none) and its N.
std::size_t prefix_length(std::string_view re, std::uint32_t& number) {
    if (re.size() < 4 || re[0] != '(') return 0;
    std::size_t at = 1;
    number = 0;
    for (; at < re.size() && re[at] >= '0' && re[at] <= '9'; ++at) {
        if (at > 6) return 0;  // more digits than any message number has
        number = number * 10 + static_cast<std::uint32_t>(re[at] - '0');
    }
    // For "(12)-Lunch" the digits stop at index 3, so the length is 5; index 1 means there was no
    // digit.
    if (at == 1 || re.substr(at, 2) != ")-") return 0;
    return at + 2;
}

}  // namespace

std::optional<std::uint32_t> reply_prefix_number(std::string_view re) {
    std::uint32_t number = 0;
    if (prefix_length(re, number) == 0) return std::nullopt;
    return number;
}

std::string_view subject_without_prefixes(std::string_view re) {
    std::uint32_t number = 0;
    // Stacked prefixes all go: "(7)-(3)-Lunch" becomes "Lunch".
    for (std::size_t length; (length = prefix_length(re, number)) > 0;) re.remove_prefix(length);
    return re;
}

bool subjects_agree(std::string_view a, std::string_view b) {
    a = subject_without_prefixes(a);
    b = subject_without_prefixes(b);
    // An empty subject therefore agrees with any other.
    const std::size_t shorter = std::min(a.size(), b.size());
    return a.substr(0, shorter) == b.substr(0, shorter);
}

std::string_view AnsweredMessages::subject(std::size_t position) const {
    // Subjects lie end to end in one string: "Lunch" and "Tea" give ends 5 and 8, so position 2
    // covers 5 to 8. The position must be between 1 and the number added.
    const std::size_t start = position > 1 ? subject_ends_[position - 2] : 0;
    return std::string_view(subjects_).substr(start, subject_ends_[position - 1] - start);
}

bool AnsweredMessages::agrees(std::size_t position, std::string_view reply_subject) const {
    const std::string_view earlier = subject(position);
    const std::size_t shorter = std::min(earlier.size(), reply_subject.size());
    return earlier.substr(0, shorter) == reply_subject.substr(0, shorter);
}

std::optional<std::size_t> AnsweredMessages::find(const MessageHeader& reply) const {
    const std::string_view re = header_text(reply.re);
    const auto number = reply_prefix_number(re);
    if (!number) return std::nullopt;
    const std::string_view subject = subject_without_prefixes(re);
    if (*number >= 1 && *number <= subject_ends_.size() && agrees(*number, subject)) return *number;
    const auto sender = by_sender_.find(std::string(header_text(reply.to)));
    if (sender == by_sender_.end()) return std::nullopt;
    const auto& positions = sender->second;
    for (auto at = positions.rbegin(); at != positions.rend(); ++at)
        if (agrees(*at, subject)) return *at;
    return std::nullopt;
}

void AnsweredMessages::add(const MessageHeader& header) {
    subjects_ += subject_without_prefixes(header_text(header.re));
    subject_ends_.push_back(static_cast<std::uint32_t>(subjects_.size()));
    // The end is pushed first, so the size is already this message's position; each sender's list
    // stays ascending, which the backward search relies on.
    by_sender_[std::string(header_text(header.from))].push_back(
        static_cast<std::uint32_t>(subject_ends_.size()));
}

std::optional<std::size_t> answered_message(std::span<const MessageHeader> records,
                                            std::size_t reply) {
    if (reply < 1 || reply > records.size()) return std::nullopt;
    AnsweredMessages earlier;
    for (std::size_t position = 1; position < reply; ++position) earlier.add(records[position - 1]);
    return earlier.find(records[reply - 1]);
}
