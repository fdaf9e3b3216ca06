#pragma once
// The changes of one call of the editor, kept so that Alt-Backspace can take them back one
// at a time to the text the call started with. Each change keeps only the cells it altered.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// Where the cursor and the text's end stood before a change.
struct EditPlace {
    int top_line = 0;
    int cursor_row = 0;
    int cursor_col = 0;
    int text_end = 0;
};

class UndoLog {
  public:
    /// Forgets every change; the grid as it is now is the text to come back to.
    void start(std::span<const std::uint8_t> grid);
    /// After a key: the cells it changed become one change, with the place before the key.
    /// A typed character joins the run of typed characters just before it; any other key
    /// ends that run.
    void after_key(std::span<const std::uint8_t> grid, const EditPlace& before, bool typed);
    /// Puts the last change's cells back into the grid and returns its place; nothing when
    /// there is no change left.
    std::optional<EditPlace> take_back(std::span<std::uint8_t> grid);
    bool empty() const { return changes_.empty(); }

  private:
    struct Change {
        int first = 0;                  // grid offset of the first cell altered
        std::vector<std::uint8_t> old;  // those cells as they were before
        EditPlace place;
        bool typed = false;
    };
    void join_typed_run(int first, int end);
    std::vector<std::uint8_t> settled_;  // the grid after the last change recorded
    std::vector<Change> changes_;
    bool run_open_ = false;
};
