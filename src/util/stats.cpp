// stats: what the base holds, in counts and bytes.
#include <memory>
#include <optional>

#include "msgbase/body_layout.h"
#include "util/compress_estimate.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/message_fields.h"
#include "util/name_counts.h"
#include "util/opened_base.h"
#include "util/read_commands.h"
#include "util/stats_charts.h"

namespace {

constexpr std::size_t top_names = 10;

/// The oldest or newest dated message: its position and a key that sorts by date and time.
struct DatedMessage {
    unsigned position = 0;
    std::int64_t key = 0;
};

// Filled by one pass over the messages. oldest and newest stay empty when no message has a date
// and time that give a key, which becomes null in the document and "none" in the text.
struct Totals {
    unsigned messages = 0, deleted = 0, private_count = 0, undated = 0;
    std::optional<DatedMessage> oldest, newest;
};

// Ties go by scan order: the strict < keeps the first message seen with the lowest key, while >=
// moves newest on to the last one seen with the highest. Keys 5, 9, 5, 9 at positions 1 to 4 make
// position 1 the oldest and 4 the newest. A single dated message is both.
void count_date(Totals& totals, const ScannedMessage& message) {
    const auto dated =
        date_time_key(header_text(message.header.date), header_text(message.header.time));
    if (!dated) {
        ++totals.undated;
        return;
    }
    const std::int64_t key = *dated;
    if (!totals.oldest || key < totals.oldest->key)
        totals.oldest = DatedMessage{message.position, key};
    if (!totals.newest || key >= totals.newest->key)
        totals.newest = DatedMessage{message.position, key};
}

struct TopName {
    std::string name;  // UTF-8
    unsigned count;
};

// Each name is read back from the header at the position that the counter gives for it. senders
// must match the counter passed in, or the counts would be shown beside names from the other
// field.
std::vector<TopName> names_of(OpenedBase& opened, const NameCounts& counts, bool senders) {
    std::vector<TopName> names;
    for (const NameCounts::Top& top : counts.top(top_names)) {
        const MessageHeader header = read_header_at(opened, top.position);
        names.push_back({cp437_to_utf8(header_text(senders ? header.from : header.to)), top.count});
    }
    return names;
}

Json dated_json(OpenedBase& opened, const std::optional<DatedMessage>& dated) {
    // Null marks a base without a dated message; write_stats_text tests for it before it takes the
    // fields.
    if (!dated) return nullptr;
    const MessageHeader header = read_header_at(opened, dated->position);
    const Json full = header_json(dated->position, header);
    return {{"position", dated->position},
            {"date", full["date"]},
            {"time", full["time"]},
            {"timestamp", full["timestamp"]}};
}

Json names_json(const std::vector<TopName>& names) {
    Json list = Json::array();
    for (const TopName& n : names) list.push_back({{"name", n.name}, {"count", n.count}});
    return list;
}

/// The text form of the JSON document, line by line.
void write_stats_text(Output& out, const Json& s, bool details) {
    // The label and its colon are padded to 28 characters so that the values line up. A longer
    // label still gets one blank: 30 characters become 31.
    auto line = [&out](const std::string& label, const std::string& value) {
        std::string padded = label + ":";
        padded.resize(std::max<std::size_t>(padded.size() + 1, 28), ' ');
        out.write(padded + value + "\n");
    };
    auto bytes = [](const Json& value) {
        return with_commas(value.get<std::uint64_t>()) + " bytes";
    };
    // The sign is written apart, since the commas go into the unsigned magnitude: -1234 becomes
    // "-1,234 bytes".
    auto signed_bytes = [](const Json& value) {
        const auto v = value.get<std::int64_t>();
        return (v < 0 ? "-" + with_commas(static_cast<std::uint64_t>(-v))
                      : with_commas(static_cast<std::uint64_t>(v))) +
               " bytes";
    };
    auto dated = [](const Json& d) {
        if (d.is_null()) return std::string("none");
        return d["date"].get<std::string>() + " " + d["time"].get<std::string>() + " (message " +
               std::to_string(d["position"].get<unsigned>()) + ")";
    };
    line("Messages", with_commas(s["message_count"]) + " (" + with_commas(s["deleted"]) +
                         " deleted, " + with_commas(s["private"]) + " private)");
    if (!details) return;  // -q: the first line is the summary
    line("Header file", bytes(s["header_file_bytes"]) + "  " + s["header_file"].get<std::string>());
    line("Text file", bytes(s["text_file_bytes"]) + "  " + s["text_file"].get<std::string>());
    line("A Compress would free",
         signed_bytes(s["compress_frees"]["header_file"]) + " of the header file, " +
             signed_bytes(s["compress_frees"]["text_file"]) + " of the text file");
    line("Bytes no header points to", bytes(s["unreferenced_bytes"]));
    line("Oldest message", dated(s["oldest"]));
    line("Newest message", dated(s["newest"]));
    line("Dates that do not parse", with_commas(s["undated"]));
    for (const auto& [label, key] : {std::pair{"Most frequent senders", "top_senders"},
                                     std::pair{"Most frequent recipients", "top_recipients"}}) {
        out.write(std::string(label) + ":\n");
        // Counts are right-aligned in 7 characters: 1,234 takes 5 and gets 2 blanks. The min keeps
        // the unsigned subtraction from wrapping to a huge length when a count is wider than 7.
        for (const Json& n : s[key])
            out.write(
                "  " +
                std::string(7 - std::min<std::size_t>(7, with_commas(n["count"]).size()), ' ') +
                with_commas(n["count"]) + "  " + n["name"].get<std::string>() + "\n");
    }
}

// One scan feeds all the counters, so the base is not walked again for each figure. The results
// then go into a single JSON document, from which the text and the charts are also written; a key
// renamed here has to be renamed in write_stats_text and write_traffic_charts as well.
int run_stats(UtilContext& ctx) {
    OpenedBase opened(ctx);
    Totals totals;
    CompressEstimate estimate(opened.header_size, opened.text_size);
    BodyLayout layout;
    NameCounts senders, recipients;
    TrafficSeries series;
    layout.reserve(opened.base.message_count);
    scan_messages(opened, 1, opened.base.message_count, [&](const ScannedMessage& message) {
        const MessageHeader& h = message.header;
        ++totals.messages;
        // The comparison adds 0 or 1, whatever the value of the flag's bit. A deleted message
        // still counts in the total, the names, the dates and the traffic.
        totals.deleted += (h.flags & MSG_DELETED) != 0;
        totals.private_count += (h.flags & MSG_PRIVATE) != 0;
        count_date(totals, message);
        estimate.add(h);
        layout.add(message.position, h);
        senders.add(header_text(h.from), message.position);
        recipients.add(header_text(h.to), message.position);
        series.add(h);
    });
    // This has to wait until the scan has added every header to the layout. Overlaps go to a
    // callback that ignores them, as only the gap bytes are reported here.
    const BodyLayout::Gaps gaps =
        layout.analyse(opened.text_size, [](const BodyLayout::Overlap&) {});
    Json s = base_json(opened.base);
    s["message_count"] = totals.messages;
    s["deleted"] = totals.deleted;
    s["private"] = totals.private_count;
    s["header_file_bytes"] = opened.header_size;
    s["text_file_bytes"] = opened.text_size;
    s["compress_frees"] = {{"header_file", estimate.header_bytes_freed()},
                           {"text_file", estimate.text_bytes_freed()}};
    s["unreferenced_bytes"] = gaps.bytes;
    s["oldest"] = dated_json(opened, totals.oldest);
    s["newest"] = dated_json(opened, totals.newest);
    s["undated"] = totals.undated;
    s["top_senders"] = names_json(names_of(opened, senders, true));
    s["top_recipients"] = names_json(names_of(opened, recipients, false));
    // Puts per_month, per_weekday and per_hour at the top level of the document, where
    // write_traffic_charts looks for them.
    s.update(series.json());
    if (ctx.json)
        ctx.out.write(s.dump() + "\n");
    else
        write_stats_text(ctx.out, s, ctx.details());
    // On a terminal the traffic as charts too; to a file or a pipe the numbers alone.
    if (!ctx.json && ctx.details() && ctx.out.is_terminal())
        write_traffic_charts(ctx.out, s, ctx.out.columns());
    return exit_status::done;
}

}  // namespace

void add_stats_command(CLI::App& app, UtilContext& ctx) {
    CLI::App& command = add_command(app, ctx, "stats",
                                    "Counts and sizes: messages, deleted, private, the files, what "
                                    "a Compress would free, dates, the most frequent names");
    // ctx is captured by reference, so it must outlive the parser. The command's exit status
    // travels back through ctx.status.
    command.callback([&ctx] { ctx.status = run_stats(ctx); });
}
