// The file layer on its own, as the command-line tool uses it: this program links
// papyron_msgbase and nothing else (no screen, no terminal library), and sees only msgbase's
// headers. It appends three messages to a new base, marks one deleted, compresses, and checks
// what is left. Exit status 0 when all is as it should be.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/compress_files.h"
#include "msgbase/message_base.h"

namespace {

bool check(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "msgbase alone: %s\n", what);
    return ok;
}

bool append(MessageBase& base, const char* re) {
    MessageHeader header;
    set_header_text(header.to, "ALL");
    set_header_text(header.from, "SYSOP");
    set_header_text(header.re, re);
    TextGrid grid;
    std::memcpy(grid.data(), re, std::strlen(re));
    FileFailure failure;
    return check(append_message(base, header, grid, DateTime{}, failure), failure.reason().c_str());
}

bool run(const std::string& dir) {
    MessageBase base;
    base.directory_prefix = dir + "/";
    base.header_path = base.directory_prefix + header_file_name;
    base.text_path = base.directory_prefix + text_file_name;
    FileFailure error;
    if (!check(open_message_base(base, error), error.reason().c_str())) return false;
    if (!append(base, "one") || !append(base, "two") || !append(base, "three")) return false;
    HeaderBytes record;
    if (!check(read_header(base, 2, record), "record 2 cannot be read")) return false;
    MessageHeader second = decode_header(record);
    second.flags |= MSG_DELETED;
    if (!check(write_header(base, 2, encode_header(second)), "record 2 cannot be written"))
        return false;
    const CompressOutcome outcome = compress_files(base);
    if (!check(outcome.result == CompressResult::compressed, outcome.failure.reason().c_str()) ||
        !check(outcome.message_count == 2 && base.message_count == 2, "two messages not kept"))
        return false;
    if (!check(read_header(base, 2, record), "record 2 cannot be read after Compress"))
        return false;
    const MessageHeader kept = decode_header(record);
    const bool third_moved = kept.number == 2 && header_text(kept.re) == "three";
    close_message_base(base);
    return check(third_moved, "the third message is not the second now") &&
           check(recover_interrupted_compress(base) == RecoveryAction::none, "copies were left");
}

}  // namespace

int main() {
    char pattern[] = "/tmp/papyron-msgbase-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::string dir = pattern;
    const bool ok = run(dir);
    for (const char* name : {header_file_name, text_file_name}) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    return ok ? 0 : 1;
}
