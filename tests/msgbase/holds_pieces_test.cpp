// A run's bodies compared with the text file a block at a time: every byte counts, those
// on either side of a block's edge and in a piece that spans it included, and piece by piece
// the one changed is the one found not held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "msgbase/look_again.h"
#include "support/temp_base.h"

namespace {

TEST(HoldsPieces, EveryByteOfPiecesAcrossBlocksIsCompared) {
    // Pieces of odd lengths past two 1 MiB blocks, from an offset within the file.
    std::vector<std::string> texts;
    std::string file = "HEAD";
    for (std::size_t i = 0; texts.size() < 2000; ++i)
        texts.push_back(std::string(1000 + i, 'a' + i % 26));
    for (const std::string& text : texts) file += text;
    TempBase temp;
    temp.write_file("bodies", file);
    const int fd = open(temp.path("bodies").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<std::span<const std::uint8_t>> pieces;
    for (const std::string& text : texts)
        pieces.push_back({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(holds_pieces_at(system_file_ops(), fd, pieces, 4));
    EXPECT_FALSE(holds_pieces_at(system_file_ops(), fd, pieces, 3));  // a byte off
    const std::size_t edge = (std::size_t{1} << 20) * 2;
    for (const std::size_t at : {std::size_t{0}, edge - 1, edge, file.size() - 5}) {
        std::string changed = file;
        changed[4 + at] ^= 1;
        temp.write_file("changed", changed);
        const int other = open(temp.path("changed").c_str(), O_RDONLY);
        EXPECT_FALSE(holds_pieces_at(system_file_ops(), other, pieces, 4)) << at;
        // Piece by piece, the one changed byte is the one piece not held.
        const std::vector<bool> held = pieces_held_at(system_file_ops(), other, pieces, 4);
        std::size_t changed_piece = 0;
        for (std::size_t start = 0; start + texts[changed_piece].size() <= at; ++changed_piece)
            start += texts[changed_piece].size();
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_EQ(held[i], i != changed_piece) << at << ", piece " << i;
        close(other);
    }
    // The file ends before the last piece does.
    temp.write_file("short", file.substr(0, file.size() - 1));
    const int cut = open(temp.path("short").c_str(), O_RDONLY);
    EXPECT_FALSE(holds_pieces_at(system_file_ops(), cut, pieces, 4));
    const std::vector<bool> held = pieces_held_at(system_file_ops(), cut, pieces, 4);
    EXPECT_TRUE(held.front());
    EXPECT_FALSE(held.back());
    close(cut);
    close(fd);
}

}  // namespace
