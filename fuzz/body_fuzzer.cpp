// A stored body of arbitrary bytes: loading it, packing the grid and loading the packed text
// again gives the same grid, and packing stays inside the grid's 2,041 bytes.
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "msgbase/body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Grids of their own on the heap, so a write past the 2,041 bytes is an overflow.
    auto loaded = std::make_unique<TextGrid>();
    std::memset(loaded->data(), '#', sizeof(TextGrid));  // loading must blank it all first
    load_body(*loaded, data, size);
    FUZZ_CHECK(std::memchr(loaded->data(), body_line_end, grid_size) == nullptr);

    auto packed = std::make_unique<TextGrid>(*loaded);
    const std::size_t length = pack_body(*packed);
    FUZZ_CHECK(length <= grid_size);
    FUZZ_CHECK(packed->cells[length] == 0);
    FUZZ_CHECK(length == 0 || packed->cells[length - 1] != ' ');

    auto reloaded = std::make_unique<TextGrid>();
    load_body(*reloaded, packed->data(), length);
    FUZZ_CHECK(std::memcmp(reloaded->data(), loaded->data(), grid_size) == 0);
    return 0;
}
