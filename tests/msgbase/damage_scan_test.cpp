// The damage scan tells a file it cannot look at from a damaged one.
#include "msgbase/damage_scan.h"

#include <gtest/gtest.h>

#include "support/failing_ops.h"
#include "support/temp_base.h"

namespace {

std::vector<FindingKind> kinds_of(const std::vector<Finding>& findings) {
    std::vector<FindingKind> kinds;
    for (const Finding& finding : findings) kinds.push_back(finding.kind);
    return kinds;
}

TEST(DamageScan, AFileWhoseSizeCannotBeLookedAtIsUnreadableNotDamaged) {
    TempBase temp;
    temp.write_numbered(3);
    temp.write_file(header_file_name, temp.bytes(header_file_name) + "xx");  // a partial record
    temp.open();
    const struct {
        int MessageBase::*file;
        std::vector<FindingKind> found;
        std::size_t unreadable;  // which of them
    } cases[] = {
        // The header's partial record is not told: its size is not known.
        {&MessageBase::header_file, {FindingKind::header_unreadable}, 0},
        // Read as 0 bytes, every body would run past the end and every byte be unreferenced.
        {&MessageBase::text_file, {FindingKind::partial_record, FindingKind::text_unreadable}, 1},
    };
    for (const auto& c : cases) {
        UnseeableFileOps ops;
        ops.fd = temp.base.*c.file;
        const std::vector<Finding> findings = scan_damage(temp.base, ops);
        ASSERT_EQ(kinds_of(findings), c.found);
        EXPECT_EQ(findings[c.unreadable].numbers[0], std::uint64_t{EIO});
        EXPECT_EQ(findings[c.unreadable].severity, FindingSeverity::error);
    }
}

TEST(DamageScan, EveryFailingCallOfACleanBaseIsLookedAgainOrToldAsUnreadable) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        FailingOps ops;
        ops.fail_at = n;
        const std::vector<FindingKind> found = kinds_of(scan_damage(temp.base, ops));
        // A size's look is taken again; a failed read of the records is the one finding.
        EXPECT_TRUE(found.empty() ||
                    found == std::vector<FindingKind>{FindingKind::header_unreadable});
        if (!ops.fired()) break;
    }
}

}  // namespace
