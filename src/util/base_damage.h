#pragma once
// The damage that makes a base unsafe to change, as the writing commands read the scan.
#include <optional>
#include <string>
#include <vector>

#include "msgbase/damage_scan.h"

/// Whether bodies that overlap stop a command. They matter only to one that copies every
/// body into a new pair (compress, purge --compress): a new message at the end of the text
/// file, or a flag in a record, is as safe beside them as without (a board's own append can
/// leave them, and must not shut every other write out).
enum class Overlaps { refused, allowed };

/// The first error among findings that a command refuses, in words; none when it may go on.
std::optional<std::string> first_refusal(const std::vector<Finding>& findings, Overlaps overlaps);
