#include "msgbase/body_layout.h"

#include <algorithm>

static_assert(sizeof(std::uint32_t) + 2 * sizeof(std::uint16_t) == 8);

void BodyLayout::add(unsigned position, const MessageHeader& header) {
    if (header.body_length == 0) return;  // an empty body lies nowhere
    spans_.push_back(
        {header.body_offset, header.body_length, static_cast<std::uint16_t>(position)});
}

BodyLayout::Gaps BodyLayout::analyse(std::uint64_t text_size,
                                     const std::function<void(const Overlap&)>& on_overlap) {
    const auto by_place = [](const Span& a, const Span& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.position < b.position;
    };
    // Bodies are appended in the order of their records, so a base is mostly in order already.
    if (!std::is_sorted(spans_.begin(), spans_.end(), by_place))
        std::sort(spans_.begin(), spans_.end(), by_place);
    Gaps gaps;
    std::uint64_t covered = 0;  // bytes below this are covered (within the file)
    std::uint64_t reach = 0;    // the furthest end of a body so far
    unsigned reach_position = 0;
    for (const Span& span : spans_) {
        const std::uint64_t start = span.offset, end = start + span.length;
        if (start < reach) on_overlap({span.position, reach_position, start, std::min(end, reach)});
        const std::uint64_t clipped_start = std::min(start, text_size);
        if (clipped_start > covered) {
            if (gaps.runs++ == 0) gaps.first = covered;
            gaps.bytes += clipped_start - covered;
        }
        covered = std::max(covered, std::min(end, text_size));
        if (end > reach) {
            reach = end;
            reach_position = span.position;
        }
    }
    if (text_size > covered) {
        if (gaps.runs++ == 0) gaps.first = covered;
        gaps.bytes += text_size - covered;
    }
    return gaps;
}
