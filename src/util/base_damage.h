#pragma once
// The damage that makes a base unsafe to change: the findings that check reports as errors.
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "util/body_layout.h"

/// The look for damage fed the records by a pass over the header file, so that a command
/// that reads every record anyway reads the file once for both.
class DamageScan {
  public:
    /// Looks at what lies beside the base and at the sizes of both files, as they are now.
    explicit DamageScan(const MessageBase& base);
    void add(unsigned position, const MessageHeader& header);
    /// Each error in words, in the order check gives them; empty for a base that is safe to
    /// write. After the pass over every record, or after a pass that failed with read_error.
    std::vector<std::string> finish();
    std::vector<std::string> finish_after_read_failure(int read_error);

  private:
    std::vector<std::string> errors_;
    std::uint64_t text_size_;
    BodyLayout layout_;
    bool past_end_told_ = false;
};

/// The same for the open base in a pass of its own (header file in runs, no bodies).
std::vector<std::string> base_damage(const MessageBase& base);
