// Compress on an arbitrary base: it finishes, and the new files hold, in order and numbered
// from 1, every message not marked for deletion with its texts, flags and spare bytes as
// they were, and its body's bytes as far as the old text file held them, back to back.
//
// Input: two bytes of header file length, the header file, the text file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "msgbase/compress_files.h"
#include "msgbase/header.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The system's file calls without the flushes to disk, which only cost time here.
struct UnflushedOps : CompressFileOps {
    int sync(int) const override { return 0; }
    // No other program writes here: no looking for one, no waiting for one.
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>&, bool) const override {
        return {};
    }
    void pause() const override {}
    // Nor for a board's record: the files are taken as written an hour before.
    timespec wall_clock() const override {
        timespec now = CompressFileOps::wall_clock();
        now.tv_sec += 3600;
        return now;
    }
};

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory of its own for each input, in memory where the system offers one.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const char* root = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(root) + "/papyron-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path;
};

// Every kept record against its new one, and the new bodies against the old bytes.
void check_compressed(const Bytes& old_headers, const Bytes& old_texts, const Bytes& headers,
                      const Bytes& texts) {
    std::size_t kept = 0;
    std::uint64_t offset = 0;
    for (std::size_t at = 0; at + header_record_size <= old_headers.size();
         at += header_record_size) {
        HeaderBytes old_bytes;
        std::copy_n(old_headers.begin() + static_cast<std::ptrdiff_t>(at), header_record_size,
                    old_bytes.begin());
        const MessageHeader old_header = decode_header(old_bytes);
        if (old_header.flags & MSG_DELETED) continue;
        ++kept;
        FUZZ_CHECK(headers.size() >= kept * header_record_size);
        HeaderBytes new_bytes;
        std::copy_n(headers.begin() + static_cast<std::ptrdiff_t>((kept - 1) * header_record_size),
                    header_record_size, new_bytes.begin());
        const MessageHeader header = decode_header(new_bytes);
        FUZZ_CHECK(header.number == kept);
        FUZZ_CHECK(header.flags == old_header.flags);
        FUZZ_CHECK(header.to == old_header.to && header.from == old_header.from);
        FUZZ_CHECK(header.re == old_header.re && header.date == old_header.date);
        FUZZ_CHECK(header.time == old_header.time && header.unused == old_header.unused);
        const std::uint64_t start = old_header.body_offset;
        const std::uint64_t there =
            start >= old_texts.size()
                ? 0
                : std::min<std::uint64_t>(old_header.body_length, old_texts.size() - start);
        FUZZ_CHECK(header.body_offset == offset && header.body_length == there);
        FUZZ_CHECK(offset + there <= texts.size());
        if (there > 0)
            FUZZ_CHECK(std::equal(texts.begin() + static_cast<std::ptrdiff_t>(offset),
                                  texts.begin() + static_cast<std::ptrdiff_t>(offset + there),
                                  old_texts.begin() + static_cast<std::ptrdiff_t>(start)));
        offset += there;
    }
    FUZZ_CHECK(headers.size() == kept * header_record_size);
    FUZZ_CHECK(texts.size() == offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::size_t header_size = 0;
    std::size_t text_size = 0;
    const std::size_t wanted = in.u16();
    const std::uint8_t* header_bytes = in.take(wanted, header_size);
    const std::uint8_t* text_bytes = in.rest(text_size);

    ScratchDirectory dir;
    MessageBase base;
    base.directory_prefix = dir.path + "/";
    base.header_path = base.directory_prefix + header_file_name;
    base.text_path = base.directory_prefix + text_file_name;
    write_file(base.header_path, header_bytes, header_size);
    write_file(base.text_path, text_bytes, text_size);
    const Bytes old_headers(header_bytes, header_bytes + header_size);
    const Bytes old_texts(text_bytes, text_bytes + text_size);

    FileFailure error;
    FUZZ_CHECK(open_message_base(base, error));
    const UnflushedOps ops;
    const CompressOutcome outcome = compress_files(base, ops);
    if (outcome.result != CompressResult::compressed)
        std::fprintf(stderr, "Compress: %s\n", outcome.failure.reason().c_str());
    FUZZ_CHECK(outcome.result == CompressResult::compressed);

    const Bytes headers = read_file(base.header_path);
    const Bytes texts = read_file(base.text_path);
    check_compressed(old_headers, old_texts, headers, texts);
    FUZZ_CHECK(base.header_file >= 0 && base.text_file >= 0);
    FUZZ_CHECK(base.message_count == headers.size() / header_record_size);
    close_message_base(base);
    // Nothing is left beside the message files.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++files;
    FUZZ_CHECK(files == 2);
    return 0;
}
