#pragma once
// The messages of an mbox file in the base's form: From and To the names of their addresses
// in capitals, Re the Subject, date and time the Date's moment in local time, the text laid
// out by the editor's rules, all in code page 437. Handed over in runs as a JSON export's.
#include <cstddef>

#include "util/import_json.h"
#include "util/mbox_reader.h"

struct MailConversion {
    bool lossy = false;     // '?' for a character with no code page 437 form
    bool truncate = false;  // a field or text that does not fit is cut, not refused
};

/// The message as the base stores it; cut set when --truncate cut it. A UtilError (2) naming
/// the message's place and why when it does not fit (and may not be cut) or cannot be read.
ImportedMessage stored_mail(const MailMessage& mail, const std::string& file,
                            const MailConversion& conversion, bool& cut);

/// Reads the mbox as read_mbox does, each message converted by stored_mail, calling on_run
/// for each run; cut counts the messages that --truncate cut.
void read_mbox_messages(InputStream& input, const MailConversion& conversion,
                        const RunHandler& on_run, std::size_t& cut, const ExportRuns& runs = {});
