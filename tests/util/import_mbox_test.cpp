// import --format mbox: mail as mail programs write it comes in with its fields decoded, its
// text/plain taken and laid out by the editor's rules; what does not fit is refused with its
// place (or cut with --truncate), and a refusal writes nothing.
#include <gtest/gtest.h>

#include "support/local_zone.h"
#include "support/util_write.h"
#include "util/util_fixture.h"

namespace {

/// A mail with a folded, encoded Subject, a quoted-printable Latin-1 text with "From "
/// lines quoted, and a multipart mail: an alternative of base64 text and HTML, and an image.
const char* const two_mails =
    "From john@example.org Sat Mar  5 14:07:09 1988\n"
    "From: \"John Smith\" <john@example.org>\n"
    "To: =?ISO-8859-1?Q?Ren=E9?= Dupont <rene@example.org>\n"
    "Subject: =?UTF-8?B?Q2Fmw6kgbmlnaHQ=?=\n"
    " =?UTF-8?Q?_again?=\n"
    "Date: Sat, 5 Mar 1988 14:07:09 -0500\n"
    "Content-Type: text/plain; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Hello caf=E9, a line that is =\n"
    "joined.\n"
    ">From the board\n"
    ">>From twice\n"
    "\n"
    "From mary@example.org Sun Mar  6 10:00:00 1988\r\n"
    "From: mary.jones@example.org\r\n"
    "Subject: Multi\r\n"
    "Date: 6 Mar 88 15:00 GMT\r\n"
    "X-Status: D\r\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--XX\r\n"
    "Content-Type: multipart/alternative; boundary=YY\r\n"
    "\r\n"
    "--YY\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "SGVsbG8gZnJvbSBiYXNlNjQ=\r\n"
    "--YY\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>Hello</p>\r\n"
    "--YY--\r\n"
    "--XX\r\n"
    "Content-Type: image/jpeg; name=\"photo.jpg\"\r\n"
    "Content-Disposition: attachment; filename=\"photo.jpg\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAAA\r\n"
    "--XX--\r\n"
    "epilogue\r\n";

/// One mail whose fields and text are given.
std::string mail(const std::string& subject, const std::string& text,
                 const std::string& from = "sysop@example.org") {
    // The blank line behind Date ends the fields, so text starts the body, and the last newline
    // closes its final line. To put a second mail behind this one, a caller adds one more newline
    // first, so that its "From " line follows a blank line, as the long Subject case does.
    return "From x Sat Mar  5 14:07:09 1988\nFrom: " + from + "\nTo: all\nSubject: " + subject +
           "\nDate: Sat, 5 Mar 1988 14:07:09 +0000\n\n" + text + "\n";
}

// The mailbox is written beside the base and stays there, so a test can name in.mbox again in a
// later run. The options in more go last, behind --yes and -d. The status is left to the caller to
// check.
UtilRun import_mbox(TempBase& temp, const std::string& text, std::vector<std::string> more = {}) {
    temp.write_file("in.mbox", text);
    std::vector<std::string> args = {"import", "--format", "mbox",    temp.path("in.mbox"),
                                     "--yes",  "-d",       temp.dir()};
    args.insert(args.end(), more.begin(), more.end());
    return run_util_on(args);
}

// Reads the base back through the tool's own list, so the fields compared are the decoded ones in
// UTF-8, not the bytes of the records.
nlohmann::json listed(const TempBase& temp) {
    return json_of(run_util_on({"list", "--json", "-d", temp.dir()}))["messages"];
}

// The number goes to show as text, and the one message asked for is element 0 of the answer.
std::string shown_text(const TempBase& temp, int number) {
    const auto doc =
        json_of(run_util_on({"show", "--json", std::to_string(number), "-d", temp.dir()}));
    std::string text;
    // Each line gets a newline here, the last one too. A body that ends without a line end
    // therefore reads the same as one that has it, and comparisons made through this helper do not
    // tell the two apart.
    for (const auto& line : doc["messages"][0]["lines"]) text += line.get<std::string>() + "\n";
    return text;
}

// Both mails go through one import: the first tries encoded fields, soft line breaks and quoted
// "From " lines, the second CRLF line ends, nested multiparts and a Date in another zone.
TEST(UtilImportMbox, FieldsDatesAndTextsComeInAsTheBoardHoldsThem) {
    // The zone must be set before the import, because the expected times are local ones. In March
    // New York is five hours behind UTC, so 14:07:09 -0500 stays 14:07:09 and 15:00 GMT becomes
    // 10:00:00.
    const LocalZone zone("America/New_York");
    TempBase temp;
    temp.write({});
    const UtilRun run = import_mbox(temp, two_mails);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 2 messages as 1 to 2\n");
    const auto messages = listed(temp);
    ASSERT_EQ(messages.size(), 2u);
    // The Latin-1 byte E9 is decoded first and then put in upper case with the rest of the name,
    // which gives the UTF-8 pair C3 89. Names are raised like this; the Subject below keeps its
    // case.
    EXPECT_EQ(messages[0]["to"], "REN\xC3\x89 DUPONT");
    EXPECT_EQ(messages[0]["from"], "JOHN SMITH");
    // The blank and line break between two neighbouring encoded words are dropped, so the space
    // before "again" comes from the underscore inside the second word, not from the fold.
    EXPECT_EQ(messages[0]["subject"], "Caf\xC3\xA9 night again");
    EXPECT_EQ(messages[0]["date"], "03/05/88");
    EXPECT_EQ(messages[0]["time"], "14:07:09");
    // The "=" at a line's end joins it to the next one. A quoted "From " line loses a single ">",
    // so ">From" becomes "From" and ">>From" keeps one.
    EXPECT_EQ(shown_text(temp, 1),
              "Hello caf\xC3\xA9, a line that is joined.\nFrom the board\n>From twice\n");
    EXPECT_EQ(messages[1]["to"], "ALL");  // none named
    // With no display name in the From field, the part before the @ serves as the name, its dot
    // turned into a blank.
    EXPECT_EQ(messages[1]["from"], "MARY JONES");
    EXPECT_EQ(messages[1]["time"], "10:00:00");  // 15:00 UTC in New York
    // The D in the mail's X-Status field arrives as the deleted flag.
    EXPECT_EQ(messages[1]["deleted"], true);
    // Of the alternative, the plain text is taken and the HTML passed over without a note. The
    // image leaves a line with its name and type, and neither the preamble nor the epilogue gets
    // into the text.
    EXPECT_EQ(shown_text(temp, 2), "Hello from base64\n[not imported: photo.jpg (image/jpeg)]\n");
}

// Each case pairs a mailbox with words its refusal must contain, so a mailbox refused for another
// reason fails the case although the status is the same.
TEST(UtilImportMbox, WhatDoesNotFitIsRefusedWithItsPlaceAndNothingIsWritten) {
    const std::string long_subject(40, 'S');
    const std::string long_text(31 * 10, '\n');
    const struct {
        const char* what;
        std::string mbox;
        const char* said;
    } cases[] = {
        {"no From line", "From: a@b\n\ntext\n", "line 1 comes before any \"From \" line"},
        {"a long Subject", mail("ok", "x") + "\n" + mail(long_subject, "x"),
         "Message 2 of " /* the place */},
        {"a long Subject's reason", mail(long_subject, "x"),
         "its Subject has 40 characters, more than the 36 Re holds (--truncate cuts it)"},
        {"a long name", mail("x", "x", std::string(31, 'n') + "@example.org"),
         "its From has 31 characters, more than the 30 From holds"},
        {"a long text", mail("x", "a" + long_text + "b"),
         "its text does not fit the editor's 30 lines: it overflows at line 31"},
        {"a character outside code page 437", mail("x", "\xE2\x82\xAC"),
         "Line 1, column 1: the character has no code page 437 form (--lossy"},
        {"no date", "From x\nFrom: a@b\n\ntext\n", "it has no date that can be read"},
        {"a date the board cannot hold",
         "From x\nFrom: a@b\nDate: Sat, 5 Mar 1975 14:07:09 +0000\n\nx\n", "its date is in 1975"},
        {"an unknown charset",
         "From x Sat Mar  5 14:07:09 1988\nFrom: a@b\nContent-Type: text/plain; "
         "charset=x-martian\n\nx\n",
         "charset \"x-martian\""},
    };
    for (const auto& c : cases) {
        TempBase temp;
        // The base already holds a message, so the comparison at the end would show a changed old
        // message as well as an appended one.
        temp.write({{.to = "ALL", .body = "Already here\r"}});
        // The snapshot comes before in.mbox is written and is still expected to match afterwards:
        // it stands for the base's files, not for whatever else lies in the directory.
        const FilesOnDisk before(temp);
        temp.write_file("in.mbox", c.mbox);
        // Neither --yes nor --truncate nor --lossy is given: the refusal has to come without an
        // answer from the user, and none of the faults may be cut or replaced away.
        const UtilRun run =
            run_util_on({"import", "--format", "mbox", temp.path("in.mbox"), "-d", temp.dir()});
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before) << c.what;
    }
}

// The same kinds of fault that are refused above, a long Subject, a long text and a character
// outside the code page, go in once the two options allow it.
TEST(UtilImportMbox, TruncateCutsAndSaysSoLossyPutsQuestionMarks) {
    TempBase temp;
    temp.write({});
    const std::string text = "\xE2\x82\xAC sign\n" + std::string(40, '\n') + "lost";
    const UtilRun run =
        import_mbox(temp, mail(std::string(40, 'S'), text), {"--truncate", "--lossy"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The count is of messages, not of cuts: Subject and text were both shortened, yet the line
    // says 1.
    EXPECT_EQ(run.out, "imported 1 message as 1 to 1; 1 cut to fit (--truncate)\n");
    EXPECT_EQ(listed(temp)[0]["subject"], std::string(36, 'S'));
    EXPECT_EQ(shown_text(temp, 1), "? sign\n");
    EXPECT_EQ(run_util_on({"import", "--lossy", temp.path("in.mbox"), "-d", temp.dir()}).status,
              2);  // --lossy is for mbox only
}

// Here export and import must be each other's inverse. Both run in the same time zone, so the
// times come back whichever zone the test machine has.
TEST(UtilImportMbox, AnExportComesBackAndASecondImportSkipsEveryMessage) {
    TempBase from;
    // The names are in upper case from the start, because the import raises them and a mixed-case
    // name would come back changed. 82 and 90 are é and É in code page 437. The "From the board"
    // line has to survive the quoting, and the second body has an empty line and no final return.
    from.write({{.to = "ALL",
                 .from = "JOHN SMITH",
                 .re = "Caf\x82 night",
                 .body = "Hello\rFrom the board\r"},
                {.to = "JOHN SMITH",
                 .from = "REN\x90",
                 .re = "Re: Caf\x82 night",
                 .body = std::string(67, 'x') + "\r\rlast",
                 .flags = MSG_PRIVATE,
                 .date = "12/25/26",
                 .time = "23:59:59"}});
    const std::string file = from.path("out.mbox");
    ASSERT_EQ(run_util_on({"export", "--format", "mbox", "-o", file, "-d", from.dir()}).status, 0);
    TempBase into;
    into.write({});
    ASSERT_EQ(run_util_on({"import", "--format", "mbox", file, "--yes", "-d", into.dir()}).status,
              0);
    // Fields are compared by name and not the files byte by byte: a mailbox carries the fields and
    // the text, not the records themselves.
    const auto was = listed(from), now = listed(into);
    ASSERT_EQ(now.size(), 2u);
    for (const char* field : {"to", "from", "subject", "date", "time", "private", "deleted"})
        for (int i = 0; i < 2; ++i) EXPECT_EQ(now[i][field], was[i][field]) << field;
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(shown_text(into, i), shown_text(from, i));
    // The second run knows the messages only if their converted fields and text equal what the
    // first run stored, so this also checks that the conversion gives the same result twice.
    const UtilRun again =
        run_util_on({"import", "--format", "mbox", file, "--yes", "-d", into.dir()});
    EXPECT_EQ(again.out, "imported no messages; 2 already in the base, skipped\n");
}

}  // namespace
