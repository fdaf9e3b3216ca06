#include "editor/undo_log.h"

#include <algorithm>

void UndoLog::start(std::span<const std::uint8_t> grid) {
    settled_.assign(grid.begin(), grid.end());
    changes_.clear();
    run_open_ = false;
}

void UndoLog::after_key(std::span<const std::uint8_t> grid, const EditPlace& before, bool typed) {
    const auto [first_diff, _] = std::mismatch(settled_.begin(), settled_.end(), grid.begin());
    if (first_diff == settled_.end()) {
        run_open_ = run_open_ && typed;  // a refused character keeps the run; a move ends it
        return;
    }
    const auto last_diff =
        std::mismatch(settled_.rbegin(), settled_.rend(), grid.rbegin()).first.base();
    const int first = static_cast<int>(first_diff - settled_.begin());
    const int end = static_cast<int>(last_diff - settled_.begin());
    if (typed && run_open_) {
        join_typed_run(first, end);
    } else {
        changes_.push_back({first, {first_diff, last_diff}, before, typed});
    }
    run_open_ = typed;
    std::copy(grid.begin() + first, grid.begin() + end, settled_.begin() + first);
}

// The run's change grows to cover cells first to end as well; a cell it did not hold yet
// still has its value from before the run in settled_.
void UndoLog::join_typed_run(int first, int end) {
    Change& run = changes_.back();
    const int run_end = run.first + static_cast<int>(run.old.size());
    const int new_first = std::min(first, run.first);
    const int new_end = std::max(end, run_end);
    std::vector<std::uint8_t> old(settled_.begin() + new_first, settled_.begin() + new_end);
    std::copy(run.old.begin(), run.old.end(), old.begin() + (run.first - new_first));
    run.first = new_first;
    run.old = std::move(old);
}

std::optional<EditPlace> UndoLog::take_back(std::span<std::uint8_t> grid) {
    run_open_ = false;
    if (changes_.empty()) return std::nullopt;
    const Change change = std::move(changes_.back());
    changes_.pop_back();
    std::copy(change.old.begin(), change.old.end(), grid.begin() + change.first);
    std::copy(change.old.begin(), change.old.end(), settled_.begin() + change.first);
    return change.place;
}
