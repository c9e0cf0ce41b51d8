// What the game object asks of the staff.
#include "staff_fixture.h"
#include "world/staff/staff_links.h"

namespace {

class StaffLinksTest : public stafftest::StaffTest {};

TEST_F(StaffLinksTest, StaffLinksAnswerForRecordsAndUnits) {
  StaffGameLink link;
  StaffInfo& record = *staff_res[stafftest::kArno];
  // Not hired, an id the table lacks, a hired unit no chef class ranks.
  EXPECT_EQ(link.staff_popularity_position(stafftest::kArno), 0);
  EXPECT_EQ(link.staff_popularity_position(i16(staff_res.count() + 1)), 0);
  EXPECT_EQ(link.staff_popularity_position(-1), 0);
  UnitStaff& u = hire(firm_floor(), kUnitChef, stafftest::kArno);
  record.hired = u.f.record_no;
  EXPECT_EQ(link.staff_popularity_position(stafftest::kArno), 0);
  EXPECT_EQ(link.staff_celebrity(stafftest::kArno), 0);
  EXPECT_EQ(link.opinion_record_count(), 0);
  record.hired = 0;
}

}  // namespace
