// The pieces of mail the mbox import reads: encoded words, quoted-printable and base64 as
// mail carries them, charsets, the names of addresses and the forms of Date.
#include "util/mail_decoding.h"

#include <gtest/gtest.h>

#include "util/mail_dates.h"
#include "util/mail_headers.h"

namespace {

// A word that cannot be decoded stays as written, whether its encoding letter is unknown, its
// charset is unknown or it has a blank inside. Blanks go when they stand between two encoded
// words, but stay beside plain text. Without its padding, w6k still holds 18 bits, enough for the
// two bytes C3 A9.
TEST(MailDecoding, EncodedWordsInEachEncodingAndCharset) {
    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"=?UTF-8?B?Q2Fmw6kgbmlnaHQ=?=", "Caf\xC3\xA9 night"},
        {"=?utf-8?q?Caf=C3=A9_night?=", "Caf\xC3\xA9 night"},
        {"=?ISO-8859-1?Q?Ren=E9?= Dupont", "Ren\xC3\xA9 Dupont"},
        {"=?iso-8859-15?q?=A4uro?=",
         "\xE2\x82\xAC"
         "uro"},                                                 // through iconv
        {"=?UTF-8*en?B?w6k=?=", "\xC3\xA9"},                     // a language after the charset
        {"=?UTF-8?B?w6k?=", "\xC3\xA9"},                         // no padding
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=\n =?UTF-8?Q?c?=", "abc"},  // blanks between words dropped
        {"=?UTF-8?Q?a?= plain =?UTF-8?Q?b?=", "a plain b"},
        {"=?UTF-8?X?abc?= stays", "=?UTF-8?X?abc?= stays"},
        {"=?no-such-charset?Q?x?=", "=?no-such-charset?Q?x?="},
        {"=?UTF-8?Q?has space?=", "=?UTF-8?Q?has space?="},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded_header_text(c.value), c.text) << c.value;
}

// These two decoders undo the transfer encoding and leave the charset alone, so E9 comes out as
// E9. Turning it into UTF-8 is a separate step, charset_to_utf8.
TEST(MailDecoding, QuotedPrintableAndBase64Bodies) {
    // An equals sign at a line's end joins it to the next, with LF or CRLF alike. Blanks before a
    // real line end are dropped, and =3D gives a literal equals sign.
    EXPECT_EQ(from_quoted_printable("caf=E9 =\nsoft  \nhard=3D=\r\nend"), "caf\xE9 soft\nhard=end");
    EXPECT_EQ(from_quoted_printable("=ZZ kept, = too"), "=ZZ kept, = too");
    // Line ends and blanks among the base64 characters are skipped.
    EXPECT_EQ(from_mail_base64("SGVs\r\nbG8g\n d29y bGQ="), "Hello world");
    EXPECT_EQ(from_mail_base64("SGVsbG8"), "Hello");  // the padding left out
    EXPECT_EQ(charset_to_utf8("\xE9t\xE9", "Latin1"), "\xC3\xA9t\xC3\xA9");
    // Byte 80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so the two
    // charsets cannot be treated as one.
    EXPECT_EQ(charset_to_utf8("\x80", "windows-1252"), "\xE2\x82\xAC");
    EXPECT_EQ(charset_to_utf8("x", "x-unknown-charset"), std::nullopt);
}

// A display name wins, then a comment in parentheses, then the part before the @ with dots and
// underscores turned to blanks. A comma inside quotes does not end the address. A group gives its
// first member's name, or its own name when it is empty.
TEST(MailDecoding, TheNameOfTheFirstAddress) {
    const struct {
        const char* value;
        const char* name;
    } cases[] = {
        {"\"John Smith\" <js@example.org>", "John Smith"},
        {" John   Smith <js@example.org>, Mary <m@example.org>", "John Smith"},
        {"\"Smith, John\" <js@example.org>", "Smith, John"},
        {"js@example.org (John Smith)", "John Smith"},
        {"john.smith@example.org", "john smith"},
        {"<mary_jones@example.org>", "mary jones"},
        {"=?UTF-8?B?UmVuw6k=?= <r@example.org>", "Ren\xC3\xA9"},
        {"\"=?ISO-8859-1?Q?Ren=E9?=\" <r@example.org>", "Ren\xC3\xA9"},
        {"Friends: a.b@example.org, c@example.org;", "a b"},
        {"undisclosed-recipients:;", "undisclosed-recipients"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(address_name(c.value), c.name) << c.value;
}

// The main value is lowercased while parameter values keep their case. Parameter names match in
// either case, a semicolon inside quotes is part of the value, and an absent parameter gives an
// empty text.
TEST(MailDecoding, ContentTypeParameters) {
    const std::string value = "Text/Plain; Charset=\"ISO-8859-1\"; format=flowed; name=\"a;b\"";
    EXPECT_EQ(header_main_value(value), "text/plain");
    EXPECT_EQ(header_parameter(value, "charset"), "ISO-8859-1");
    EXPECT_EQ(header_parameter(value, "FORMAT"), "flowed");
    EXPECT_EQ(header_parameter(value, "name"), "a;b");
    EXPECT_EQ(header_parameter(value, "boundary"), "");
}

// The zone is subtracted to reach UTC: 14:07:09 -0500 is 19:07:09, and 20:37:09 +0130 is the same
// moment. Missing seconds count as zero, hence moment - 9. Impossible days and hours are refused,
// not rolled over into the next day or month.
TEST(MailDecoding, DateFieldsAsMoments) {
    const std::int64_t moment = 573592029;  // 1988-03-05 19:07:09 UTC
    const struct {
        const char* value;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"Sat, 05 Mar 1988 14:07:09 -0500", moment},
        {"5 Mar 1988 14:07:09 -0500", moment},
        {"Sat, 5 Mar 88 19:07:09 GMT", moment},
        {"Sat, 5 Mar 1988 11:07:09 PST (Pacific)", moment},
        {"Sat, 5 Mar 1988 20:37:09 +0130", moment},
        {"Sat, 5 Mar 1988 19:07 +0000", moment - 9},
        {"Sat, 5 Mar 1988 19:07:09", moment},  // no zone: UTC
        {"Mon, 01 Jan 2001 00:00:00 +0000", 978307200},
        {"Sat, 30 Feb 1988 14:07:09 -0500", std::nullopt},
        {"Sat, 5 Mar 1988 24:07:09 -0500", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mail_date_moment(c.value), c.seconds) << c.value;

    // This form carries no zone, so the result is the fields as written, not a moment.
    const auto from_line = from_line_date_time("From js@example.org Sat Mar  5 14:07:09 1988");
    ASSERT_TRUE(from_line.has_value());
    EXPECT_EQ(from_line->year, 1988);
    EXPECT_EQ(from_line->day, 5);
    EXPECT_EQ(from_line->second, 9);
    EXPECT_FALSE(from_line_date_time("From js@example.org").has_value());
}

}  // namespace
