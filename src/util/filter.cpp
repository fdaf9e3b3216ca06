/*
 * Turns the filter options of a command line into one test that is run on each message header.
 * Option values land as plain strings in FilterOptions; the MessageFilter constructor converts
 * them once into search patterns, flag masks, date keys and position ranges, and throws a
 * UsageError for a date it cannot read. Matching then changes nothing in the filter. A caller has
 * to keep its scan within first() and last(), because matches does not test a single range itself.
 */
#include "util/filter.h"

#include <algorithm>

#include "util/dates.h"
#include "util/exit_status.h"
#include "util/parse_errors.h"
#include "util/positions.h"
#include "util/text_match.h"

namespace {

std::int32_t date_key_argument(const std::string& text, const char* option) {
    if (auto date = parse_date_argument(text)) return date->key();
    throw UsageError(std::string(option) + ": \"" + text +
                     "\" is not a date (YYYY-MM-DD or MM/DD/YY)");
}

}  // namespace

void add_filter_options(CLI::App& command, FilterOptions& options) {
    command.add_option("--to", options.to, "To contains TEXT (letters of either case alike)")
        ->type_name("TEXT");
    command.add_option("--from", options.from, "From contains TEXT")->type_name("TEXT");
    command.add_option("--subject", options.subject, "Re contains TEXT")->type_name("TEXT");
    command.add_flag("--private", options.private_only, "Only private messages");
    auto* deleted =
        command.add_flag("--deleted", options.deleted_only, "Only messages marked for deletion");
    command.add_flag("--not-deleted", options.not_deleted, "Only messages not marked for deletion")
        ->excludes(deleted);
    // The constructor reads an empty string as no limit, so an empty date has to be stopped here
    // or it would filter nothing.
    command.add_option("--since", options.since, "Dated DATE or later (YYYY-MM-DD or MM/DD/YY)")
        ->type_name("DATE")
        ->check(non_empty_value("a date"));
    command.add_option("--until", options.until, "Dated DATE or earlier")
        ->type_name("DATE")
        ->check(non_empty_value("a date"));
    command
        .add_option("--range", options.range,
                    std::string("Messages by position: ") + positions_syntax)
        ->type_name("N...")
        ->check(non_empty_value("message positions"));
}

MessageFilter::MessageFilter(const FilterOptions& options, unsigned message_count)
    : to_(cp437_argument(options.to, "--to")),
      from_(cp437_argument(options.from, "--from")),
      subject_(cp437_argument(options.subject, "--subject")),
      last_(message_count) {
    // Required bits add up: --private with --deleted takes only messages that carry both flags.
    if (options.private_only) required_flags_ |= MSG_PRIVATE;
    if (options.deleted_only) required_flags_ |= MSG_DELETED;
    if (options.not_deleted) refused_flags_ |= MSG_DELETED;
    if (!options.since.empty()) since_ = date_key_argument(options.since, "--since");
    if (!options.until.empty()) until_ = date_key_argument(options.until, "--until");
    if (!options.range.empty()) {
        ranges_ = parse_positions({options.range}, message_count, "--range");
        first_ = ranges_.front().first;
        // Starts at 0, not at last_, which already holds message_count and would win every max.
        // Ranges 5 to 9 and 2 to 3 give first_ 2 and last_ 9, whatever their order.
        unsigned last = 0;
        for (const PositionRange& range : ranges_) {
            first_ = std::min(first_, range.first);
            last = std::max(last, range.last);
        }
        last_ = std::min(last, message_count);
    }
}

bool MessageFilter::matches(unsigned position, const MessageHeader& header) const {
    const auto holds = [position](const PositionRange& range) {
        return position >= range.first && position <= range.last;
    };
    // Only several ranges can leave gaps between first_ and last_: with 2 to 3 and 5 to 9,
    // position 4 is refused here.
    if (ranges_.size() > 1 && std::none_of(ranges_.begin(), ranges_.end(), holds)) return false;
    return matches(header);
}

bool MessageFilter::matches(const MessageHeader& header) const {
    if ((header.flags & required_flags_) != required_flags_ || (header.flags & refused_flags_) != 0)
        return false;
    // A field is looked at only for a text given: most runs give none, over every record.
    const auto holds = [](const FoldedFinder& finder, const auto& field) {
        return finder.pattern().empty() || finder.found_in(header_text(field));
    };
    if (!holds(to_, header.to) || !holds(from_, header.from) || !holds(subject_, header.re))
        return false;
    if (!filters_dates()) return true;
    const auto date = parse_header_date(header_text(header.date));
    // Once dates are filtered, a message whose date cannot be parsed is left out; both limits
    // below include their own day.
    if (!date) return false;
    return (!since_ || date->key() >= *since_) && (!until_ || date->key() <= *until_);
}
