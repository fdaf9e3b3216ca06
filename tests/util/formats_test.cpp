// The conversions papyron-util is built on: dates and their pivot, code page 437 and UTF-8,
// base64, the mail header texts, and raw output refused on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "support/local_zone.h"
#include "util/base64.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/exit_status.h"
#include "util/local_clock.h"
#include "util/mail_format.h"
#include "util/mail_threads.h"
#include "util/output.h"

namespace {

TEST(UtilDates, HeaderDatesReadWithThePivot) {
    const struct {
        const char* text;
        int key;  // 0: does not parse
    } cases[] = {
        {"03/05/88", 19880305}, {"12/31/99", 19991231},
        {"01/01/00", 20000101}, {"06/15/79", 20790615},
        {"01/01/80", 19800101}, {"02/29/00", 20000229},
        {"02/29/99", 0},        {"13/01/88", 0},
        {"00/10/88", 0},        {"04/31/88", 0},
        {"3/5/88", 0},          {"03/05/88 ", 0},
        {"03-05-88", 0},        {"", 0},
        {"0a/05/88", 0},
    };
    for (const auto& c : cases) {
        const auto date = parse_header_date(c.text);
        EXPECT_EQ(date ? date->key() : 0, c.key) << c.text;
    }
    EXPECT_EQ(parse_date_argument("2002-01-15")->key(), 20020115);
    EXPECT_EQ(parse_date_argument("12/31/99")->key(), 19991231);
    EXPECT_FALSE(parse_date_argument("2002-02-30"));
    EXPECT_EQ(parse_header_time("23:59:59"), 86399);
    EXPECT_FALSE(parse_header_time("24:00:00"));
    EXPECT_FALSE(parse_header_time("12:60:00"));
    EXPECT_EQ(mail_date({1988, 3, 5}, 14 * 3600 + 7 * 60 + 9, -5 * 3600),
              "Sat, 05 Mar 1988 14:07:09 -0500");
    EXPECT_EQ(mail_date({2000, 2, 29}, 0, 0), "Tue, 29 Feb 2000 00:00:00 +0000");
    EXPECT_EQ(iso_timestamp({1999, 12, 31}, 86399, 0), "1999-12-31T23:59:59+00:00");
    EXPECT_EQ(iso_timestamp({2026, 12, 25}, 3600, 10 * 3600 + 1800), "2026-12-25T01:00:00+10:30");
}

// The stored time is the board's local time: its offset is the zone's on that date, on
// either side of a change of the clocks. A time the clocks show twice (they go back) is the
// first of the two, and a time they skip is read in standard time, whatever was asked before:
// an export's messages are asked in any order, on several threads.
TEST(UtilDates, LocalOffsetFollowsTheZonesRulesForTheDate) {
    const struct {
        const char* zone;
        CalendarDate date;
        int seconds;
        int offset_minutes;
    } cases[] = {
        {"America/New_York", {2026, 12, 25}, 14 * 3600 + 9 * 60 + 13, -300},
        {"America/New_York", {2026, 3, 7}, 12 * 3600, -300},  // the day before summer time
        {"America/New_York", {2026, 3, 8}, 12 * 3600, -240},
        {"America/New_York", {1988, 7, 4}, 0, -240},
        {"Europe/Berlin", {2026, 10, 24}, 12 * 3600, 120},
        {"Europe/Berlin", {2026, 10, 25}, 12 * 3600, 60},        // summer time ended at 03:00
        {"Australia/Lord_Howe", {2026, 1, 15}, 12 * 3600, 660},  // half an hour of summer time
        {"Australia/Lord_Howe", {2026, 7, 15}, 12 * 3600, 630},
        {"UTC", {2026, 7, 15}, 12 * 3600, 0},
        {"America/New_York", {2022, 11, 6}, 3600 + 1800, -240},  // shown twice: summer time's
        {"Europe/Berlin", {2022, 10, 30}, 2 * 3600 + 1800, 120},
        {"Australia/Lord_Howe", {2022, 4, 3}, 3600 + 45 * 60, 660},
        {"America/New_York", {2022, 3, 13}, 2 * 3600 + 1800, -240},  // skipped
        {"Europe/Berlin", {2022, 3, 27}, 2 * 3600 + 1800, 120},
    };
    for (const auto& c : cases) {
        LocalZone zone(c.zone);
        for (const CalendarDate before : {CalendarDate{2022, 1, 15}, CalendarDate{2022, 7, 15}}) {
            local_utc_offset(before, 12 * 3600);
            EXPECT_EQ(local_utc_offset(c.date, c.seconds), c.offset_minutes * 60)
                << c.zone << " " << c.date.key() << " after " << before.key();
        }
    }
}

// The offsets kept a month at a time are the system's for every hour of a year, in months
// with a change of the clocks (Casablanca's summer time stopped for Ramadan too) and without.
TEST(UtilDates, LocalOffsetsKeptByMonthAreTheSystemsOwn) {
    for (const char* name : {"America/New_York", "Australia/Lord_Howe", "Africa/Casablanca"}) {
        LocalZone zone(name);
        LocalOffsets offsets;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= days_in_month(2012, month); ++day)
                for (int seconds = 0; seconds < 24 * 3600; seconds += 3600 + 1800 / 7)
                    ASSERT_EQ(offsets.at({2012, month, day}, seconds),
                              local_utc_offset({2012, month, day}, seconds))
                        << name << " " << month << "/" << day << " " << seconds;
    }
}

TEST(UtilEncoding, EveryByteButNulComesBackFromItsGlyph) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        Utf8Failure failure;
        const auto back = utf8_to_cp437(cp437_to_utf8(byte), failure);
        ASSERT_TRUE(back) << b;
        EXPECT_EQ(*back, byte) << b;
        for (unsigned char c : cp437_to_utf8(byte)) EXPECT_FALSE(c < 0x20 || c == 0x7F) << b;
    }
    EXPECT_EQ(cp437_to_utf8(std::string(1, '\0')), " ");
    Utf8Failure failure;
    EXPECT_FALSE(utf8_to_cp437("ab\xC3", failure));
    EXPECT_TRUE(failure.not_utf8);
    EXPECT_EQ(failure.at, 2u);
    EXPECT_FALSE(utf8_to_cp437("a\xC0\xAF", failure));  // an overlong '/'
    EXPECT_FALSE(utf8_to_cp437("ab\u4e2d", failure));
    EXPECT_FALSE(failure.not_utf8);
    EXPECT_EQ(failure.at, 2u);
}

TEST(UtilBase64, EncodesAndDecodes) {
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string("\xff\xfe\0", 3), "//4A"},
        {"The quick brown fox jumps over the lazy dog",
         "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64(bytes), text);
        EXPECT_EQ(from_base64(text), bytes);
    }
    // Every length around the six and twelve bytes a step takes, every byte value.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (std::size_t length = 0; length <= 100; ++length)
        for (std::size_t from = 0; from + length <= all.size(); from += 37)
            EXPECT_EQ(from_base64(base64(all.substr(from, length))), all.substr(from, length));
    for (const char* bad :
         {"Zg=", "Z===", "Zm9v!A==", "Zg=a", "Zm!=", "Z!==", "Zg==Zg==", "Zm9vYmF!"})
        EXPECT_FALSE(from_base64(bad)) << bad;
    // Every byte outside the alphabet, at every place of a text long enough for the steps
    // that take sixteen characters at once, is refused ('=' at the end is padding).
    const std::string valid = base64(all.substr(0, 60));
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int b = 0; b < 256; ++b) {
        if (alphabet.find(static_cast<char>(b)) != std::string::npos) continue;
        for (std::size_t at = 0; at < valid.size() - (b == '=' ? 2 : 0); ++at) {
            std::string text = valid;
            text[at] = static_cast<char>(b);
            EXPECT_FALSE(from_base64(text)) << b << " at " << at;
        }
    }
}

TEST(UtilMail, HeaderTextsAddressesAndQuotedFromLines) {
    EXPECT_EQ(mail_header_text("Modem help"), "Modem help");
    EXPECT_EQ(mail_header_text("Caf\x82"), "=?UTF-8?B?" + base64("Caf\u00e9") + "?=");
    // Long texts become several words, none cut inside a character.
    const std::string long_text = mail_header_text(std::string(36, '\x82'));
    EXPECT_NE(long_text.find("?=\n =?UTF-8?B?"), std::string::npos);
    for (std::size_t at = 0; (at = long_text.find("=?UTF-8?B?", at)) != std::string::npos;
         at += 10) {
        const std::size_t end = long_text.find("?=", at + 10);
        EXPECT_LE(end + 2 - at, 75u);
        const auto word = from_base64(long_text.substr(at + 10, end - at - 10));
        ASSERT_TRUE(word);
        EXPECT_EQ(word->size() % 2, 0u);  // whole two-byte characters
    }
    EXPECT_EQ(mail_address("JOHN SMITH"), "john.smith@papyron.invalid");
    EXPECT_EQ(mail_address("R2D2"), "r2d2@papyron.invalid");
    // Accents go, and a name that its address does not give back gets its hash: names that
    // differ never meet in one address.
    const std::string rene = mail_address("REN\x90");  // RENÉ
    EXPECT_EQ(rene.substr(0, 5), "rene.");
    EXPECT_EQ(rene.size(), std::string("rene.12345678@papyron.invalid").size());
    EXPECT_EQ(mail_address("M\x9AHLE \x91SOP"), mail_address("M\x9AHLE \x91SOP"));
    const char* names[] = {"RENE",
                           "REN\x90",
                           "REN\x82",
                           "Rene",
                           "RENE ",
                           "JOHN SMITH",
                           "JOHN.SMITH",
                           "JOHN  SMITH",
                           "STRA\xE1"
                           "E",
                           "STRASSE"};
    std::set<std::string> addresses;
    for (const char* name : names) {
        const std::string address = mail_address(name);
        EXPECT_TRUE(std::all_of(address.begin(), address.end(), [](char c) {
            return c > 0x20 && c < 0x7F;
        })) << address;
        addresses.insert(address);
    }
    EXPECT_EQ(addresses.size(), std::size(names));
    EXPECT_EQ(mail_address(" -- ").substr(0, 8), "unknown.");
    EXPECT_EQ(mboxrd_quoted("From me"), ">From me");
    EXPECT_EQ(mboxrd_quoted(">>From me"), ">>>From me");
    EXPECT_EQ(mboxrd_quoted("From:me"), "From:me");
    EXPECT_EQ(mboxrd_quoted(" From me"), " From me");
}

// A Message-ID stays with the message's content across versions: a mail reader that has an
// earlier export threads the later one by it. Worked out side by side, the hashes are the same.
TEST(UtilMail, MessageIdsStayTheSame) {
    MessageHeader header;
    set_header_text(header.date, "03/05/88");
    set_header_text(header.time, "14:07:09");
    set_header_text(header.from, "JOHN SMITH");
    set_header_text(header.to, "ALL");
    set_header_text(header.re, "Modem help");
    const std::string body = "Hello there\r\rsecond paragraph\rthird one\r";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    EXPECT_EQ(message_id(header, {bytes, body.size()}),
              "<19880305140709.6ef67e2b003e2f55@papyron.invalid>");

    // Batches full and not, bodies of every length around the words' eight bytes.
    MessageIdBatch batch;
    std::vector<std::string> ids, expected;
    for (std::size_t length = 0; length <= body.size(); ++length) {
        header.number = static_cast<std::uint16_t>(length);
        set_header_text(header.time, length % 5 == 0 ? "bad" : "14:07:09");
        expected.push_back(message_id(header, {bytes, length}));
        if (batch.add(header, {bytes, length}))
            for (std::string& id : batch.take()) ids.push_back(std::move(id));
    }
    for (std::string& id : batch.take()) ids.push_back(std::move(id));
    EXPECT_EQ(ids, expected);
}

TEST(UtilOutput, RawIsRefusedOnATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    {
        Output out(terminal, "the terminal");
        EXPECT_THROW(out.set_raw(true), UsageError);
        out.cp437("\x1b[2J");
    }
    char seen[64] = {};
    const ssize_t got = read(master, seen, sizeof seen - 1);
    EXPECT_GT(got, 0);
    EXPECT_EQ(std::string(seen).find('\x1b'), std::string::npos);
    close(terminal);
    close(master);
}

}  // namespace
