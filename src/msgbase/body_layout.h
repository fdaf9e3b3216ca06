#pragma once
// Where the bodies lie in the text file, 8 bytes a message, for the two questions that need
// all of them at once: which bytes no header points to, and which bodies overlap.
#include <cstdint>
#include <functional>
#include <vector>

#include "msgbase/header.h"

class BodyLayout {
  public:
    void reserve(unsigned messages) { spans_.reserve(messages); }
    void add(unsigned position, const MessageHeader& header);

    struct Overlap {
        unsigned position;       // the body that starts inside another
        unsigned other;          // the one it starts in (the earlier start that reaches furthest)
        std::uint64_t from, to;  // the bytes both hold, to excluded
    };
    struct Gaps {
        std::uint64_t bytes = 0;  // of the text file, no header points to them
        unsigned runs = 0;
        std::uint64_t first = 0;  // where the first run starts
    };
    /// Sorts the bodies (once) and reports each overlap; the bytes no body covers, with the
    /// bodies cut at the end of the text file.
    Gaps analyse(std::uint64_t text_size, const std::function<void(const Overlap&)>& on_overlap);

  private:
    struct Span {
        std::uint32_t offset;
        std::uint16_t length;
        std::uint16_t position;  // positions run from 1 to 65,535
    };
    std::vector<Span> spans_;
};
