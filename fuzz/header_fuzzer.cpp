// The header record on arbitrary bytes: decoding and encoding give back every byte, the texts
// stay inside their fields, and reading records and bodies from arbitrary files stays inside
// its buffers and gives exactly the files' bytes.
//
// Input: 128 bytes of a record, two bytes of header file length, the header file, the text file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"

namespace {

template <std::size_t N>
void check_text(const std::array<char, N>& field) {
    const std::string_view text = header_text(field);
    FUZZ_CHECK(text.data() == field.data() && text.size() <= N);
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    FUZZ_CHECK(text.size() == N || field[text.size()] == '\0');
}

void check_record(const HeaderBytes& bytes) {
    const MessageHeader header = decode_header(bytes);
    FUZZ_CHECK(encode_header(header) == bytes);
    check_text(header.to);
    check_text(header.from);
    check_text(header.re);
    check_text(header.date);
    check_text(header.time);
    MessageHeader copy = header;
    set_header_text(copy.re, header_text(header.re));
    FUZZ_CHECK(header_text(copy.re) == header_text(header.re).substr(0, copy.re.size() - 1));
}

// Each body as the record places it: true only when all of it is in the file (or it is empty), the
// file's bytes where it has them, zeros past its end, and the NUL behind.
void check_body(MessageBase& base, const MessageHeader& header, const std::uint8_t* texts,
                std::size_t text_size) {
    constexpr std::uint8_t guard = 0xA5;
    std::vector<std::uint8_t> buffer(header.body_length + std::size_t{2}, guard);
    const bool whole = read_body(base, header.body_offset, header.body_length, buffer.data());
    FUZZ_CHECK(buffer.back() == guard);
    // An empty body is whole wherever it stands.
    FUZZ_CHECK(whole == (header.body_length == 0 ||
                         std::uint64_t{header.body_offset} + header.body_length <= text_size));
    for (std::size_t i = 0; i <= header.body_length; ++i) {
        const std::uint64_t at = std::uint64_t{header.body_offset} + i;
        const std::uint8_t expected = i < header.body_length && at < text_size ? texts[at] : 0;
        FUZZ_CHECK(buffer[i] == expected);
    }
}

void check_files(FuzzInput& in) {
    std::size_t header_size = 0;
    std::size_t text_size = 0;
    const std::size_t wanted = in.u16();
    const std::uint8_t* headers = in.take(wanted, header_size);
    const std::uint8_t* texts = in.rest(text_size);
    MemoryBase memory(headers, header_size, texts, text_size);
    MessageBase& base = memory.base;
    FUZZ_CHECK(base.message_count == header_size / header_record_size);
    HeaderBytes bytes;
    FUZZ_CHECK(!read_header(base, 0, bytes));
    for (unsigned n = 1; n <= base.message_count; ++n) {
        FUZZ_CHECK(read_header(base, n, bytes));
        FUZZ_CHECK(std::memcmp(bytes.data(), headers + (n - 1) * header_record_size,
                               header_record_size) == 0);
        check_body(base, decode_header(bytes), texts, text_size);
    }
    FUZZ_CHECK(!read_header(base, base.message_count + 1u, bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    HeaderBytes record{};
    std::size_t got = 0;
    const std::uint8_t* first = in.take(header_record_size, got);
    std::copy_n(first, got, record.begin());
    check_record(record);
    check_files(in);
    return 0;
}
