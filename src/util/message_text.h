#pragma once
// A message as the viewer shows it, in text: the three header lines, a rule, the text's
// lines. Shared by show and export --format text.
#include "msgbase/body.h"
#include "msgbase/header.h"
#include "util/message_fields.h"
#include "util/output.h"
#include "util/text_lines.h"

class RawText;

/// How wide a list line's To, From and Re are; whole, as stored, unless cut to fit a terminal.
struct ListWidths {
    std::size_t to = 30, from = 30, re = 36;
    bool cut = false;  // texts cut at their width, the date and time padded, a heading row
};
/// The widths for a terminal of `columns`: the main screen's 15, 15 and 16 at 80 columns,
/// what a wider one gives shared among them up to the whole fields, less on a narrower one.
ListWidths list_widths_for(std::size_t columns);

/// The list's line: number, To, From, Re, date, time and the P and D marks, fields whole
/// (or cut to widths).
void write_list_line(Output& out, const MessageHeader& header, const ListWidths& widths = {});
/// The same line, fields whole, straight from a record as stored, with added_flags set.
void write_list_record(Output& out, const std::uint8_t* record, std::uint8_t added_flags = 0);
/// The heading row over lines of those widths: "Msg #", "To", ... "P D".
void write_list_heading(Output& out, const ListWidths& widths);
/// The viewer's header lines, a rule and the text's lines, in UTF-8 or, when raw, as stored.
void write_message_as_text(Output& out, const MessageHeader& header, const BodyLines& lines);
/// The same appended to out (an export's block).
void append_message_as_text(std::string& out, const MessageHeader& header, const BodyLines& lines,
                            bool raw);
/// The most bytes put_text_lines writes for the lines.
std::size_t text_lines_most(const BodyLines& lines);
/// Each line's glyphs (as stored when raw) and a line end, written through text, which has
/// room for text_lines_most; a '>' before each line that quoted (when given) says.
void put_text_lines(RawText& text, const BodyLines& lines, bool raw,
                    bool (*quoted)(std::string_view) = nullptr);
/// The text's lines in UTF-8, for JSON.
Json text_lines_json(const BodyLines& lines);
