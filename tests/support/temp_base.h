#pragma once
// A temporary message base for tests.
//
//   TempBase temp;                                    // an empty directory, nothing open
//   temp.write({{.to = "ALL", .body = "Hello\r"}});   // pcplus.hdr and pcplus.msg from records
//   temp.write_numbered(30);                          // or 30 plain messages numbered 1..30
//   temp.open();                                      // temp.base is open, message_count set
//   temp.bytes(text_file_name);                       // a file's bytes, to compare on disk
//
// The paths in temp.base are absolute (temp.dir() + "/pcplus.hdr"); the directory and
// everything in it are removed when the TempBase goes. CurrentDirectory changes the working
// directory for one scope, for the tests that look for the files where the program starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "msgbase/header.h"
#include "msgbase/message_base.h"

/// One message as the files hold it; body is the stored form (lines end in "\r").
struct TestMessage {
    std::string to = "ALL";
    std::string from = "SYSOP";
    std::string re = "Test message";
    std::string body;
    std::uint8_t flags = 0;
    std::string date = "03/05/88";
    std::string time = "14:07:09";
    int number = -1;  // -1: the message's position
};

class TempBase {
  public:
    TempBase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "papyron-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        dir_ = pattern;
        base.directory_prefix = dir_ + "/";
        base.header_path = path(header_file_name);
        base.text_path = path(text_file_name);
    }
    ~TempBase() {
        close_message_base(base);
        std::error_code ignored;
        // Tests may have taken permissions away; give them back so everything can go.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    TempBase(const TempBase&) = delete;
    TempBase& operator=(const TempBase&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    /// The record of a message, with the body at offset in the text file.
    static MessageHeader header_of(const TestMessage& message, unsigned position,
                                   std::uint32_t offset) {
        MessageHeader header;
        header.number = static_cast<std::uint16_t>(message.number < 0 ? position : message.number);
        header.body_offset = offset;
        header.body_length = static_cast<std::uint16_t>(message.body.size());
        header.flags = message.flags;
        set_header_text(header.to, message.to);
        set_header_text(header.from, message.from);
        set_header_text(header.re, message.re);
        set_header_text(header.date, message.date);
        set_header_text(header.time, message.time);
        return header;
    }

    /// Writes both files afresh from the messages, bodies back to back in order.
    void write(const std::vector<TestMessage>& messages) {
        std::string headers, texts;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            HeaderBytes record = encode_header(header_of(messages[i], static_cast<unsigned>(i + 1),
                                                         static_cast<std::uint32_t>(texts.size())));
            headers.append(record.begin(), record.end());
            texts += messages[i].body;
        }
        write_file(header_file_name, headers);
        write_file(text_file_name, texts);
    }

    /// count messages "TO n" from "FROM n" about "Subject n", each with a one-line body.
    void write_numbered(unsigned count) {
        std::vector<TestMessage> messages(count);
        for (unsigned n = 1; n <= count; ++n) {
            std::string tag = std::to_string(n);
            messages[n - 1] = {.to = "TO " + tag,
                               .from = "FROM " + tag,
                               .re = "Subject " + tag,
                               .body = "Body of message " + tag};
        }
        write(messages);
    }

    void write_file(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary | std::ios::trunc) << content;
    }
    std::string bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Opens temp.base (creating missing files); a failure fails the test.
    void open() {
        FileFailure error;
        if (!open_message_base(base, error)) ADD_FAILURE() << open_failure_sentence(base, error);
    }

    MessageBase base;

  private:
    std::string dir_;
};

/// Works in another directory for one scope and comes back.
class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    std::filesystem::path old_;
};
