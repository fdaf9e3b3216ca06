#include "util/duplicate_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "msgbase/body_reader.h"
#include "util/content_hash.h"
#include "util/exit_status.h"
#include "util/writable_base.h"

namespace {

/// The record's bytes with what an append sets cleared.
HeaderBytes content_bytes(MessageHeader header) {
    header.number = 0;
    header.body_offset = 0;
    header.body_length = 0;
    return encode_header(header);
}

[[noreturn]] void throw_read(const std::string& path, int error) {
    throw UtilError(exit_status::unreadable, "Cannot read " + path + ": " + plain_reason(error));
}

}  // namespace

bool same_content(const MessageHeader& a, std::span<const std::uint8_t> a_body,
                  const MessageHeader& b, std::span<const std::uint8_t> b_body) {
    return content_bytes(a) == content_bytes(b) &&
           std::equal(a_body.begin(), a_body.end(), b_body.begin(), b_body.end());
}

std::uint64_t content_hash_of(const MessageHeader& header, std::span<const std::uint8_t> body) {
    ContentHash hash;
    hash.add(content_bytes(header));
    // The body 32 bytes at a step in four lanes of their own, whose multiplications run side
    // by side (every imported message is hashed while the run before it is written); the
    // lanes, the rest and the length then go into the one hash.
    std::array<std::uint64_t, 4> lanes = {1, 2, 3, 4};
    std::size_t at = 0;
    for (; at + 32 <= body.size(); at += 32)
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            std::uint64_t word;
            std::memcpy(&word, body.data() + at + 8 * lane, sizeof word);
            lanes[lane] = (lanes[lane] ^ word) * 0x9E3779B97F4A7C15ULL;
            lanes[lane] ^= lanes[lane] >> 32;
        }
    hash.add({reinterpret_cast<const std::uint8_t*>(lanes.data()), sizeof lanes});
    hash.add(body.subspan(at));
    const std::uint64_t length = body.size();
    hash.add({reinterpret_cast<const std::uint8_t*>(&length), sizeof length});
    return hash.value();
}

DuplicateIndex::DuplicateIndex(MessageBase& base) : base_(base) {
    BodyReader bodies(base);
    const bool read = visit_headers(base, [&](unsigned position, const MessageHeader& header) {
        const auto body = bodies.body(header.body_offset, header.body_length);
        if (bodies.error() != 0) throw_read(base.text_path, bodies.error());
        positions_.emplace(content_hash_of(header, body), position);
    });
    if (!read) throw_read(base.header_path, errno);
}

bool DuplicateIndex::holds(const MessageHeader& header, std::span<const std::uint8_t> body) {
    return holds(content_hash_of(header, body), header, body);
}

bool DuplicateIndex::holds(std::uint64_t hash, const MessageHeader& header,
                           std::span<const std::uint8_t> body) {
    const auto [first, last] = positions_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
        HeaderBytes bytes;
        if (!read_header(base_, at->second, bytes)) throw_read(base_.header_path, errno);
        const MessageHeader held = decode_header(bytes);
        body_.assign(held.body_length + std::size_t{1}, 0);
        // A body the text file cuts short is no copy of a whole one: it is left to the import.
        if (!read_body(base_, held.body_offset, held.body_length, body_.data())) continue;
        if (same_content(held, {body_.data(), held.body_length}, header, body)) return true;
    }
    return false;
}
