#pragma once
// A message as the viewer shows it, in text: the three header lines, a rule, the text's
// lines. Shared by show and export --format text.
#include "msgbase/body.h"
#include "msgbase/header.h"
#include "util/message_fields.h"
#include "util/output.h"

/// The list's line: number, To, From, Re, date, time and the P and D marks, fields whole.
void write_list_line(Output& out, const MessageHeader& header);
void write_viewer_header(Output& out, const MessageHeader& header);
void write_text_lines(Output& out, const TextGrid& grid);
void write_message_as_text(Output& out, const MessageHeader& header, const TextGrid& grid);
/// The text's lines in UTF-8, for JSON.
Json text_lines_json(const TextGrid& grid);
