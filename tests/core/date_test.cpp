/*
 * Checks calendar arithmetic on day numbers, the texts made from dates and times, and the
 * measuring of the processor clock. Dates become a single day number through Date::julian, with -1
 * for a date that does not exist, and the other functions work from that number. Texts take their
 * patterns from a table that Date::texts points to; the fixture writes and loads one, and some
 * tests clear the pointer to see what is left without it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/date.h"
#include "core/txt_res.h"
#include "lib/txr_writer.h"
#include "support/test_support.h"
#include "platform/timer.h"

TEST(Date, JulianDays) {
  EXPECT_EQ(Date::julian(1, 1, 1), 1721426);
  EXPECT_EQ(Date::julian(9999, 12, 31), 5373484);
  // Monday is 1, and the first day of year 1 falls on one.
  EXPECT_EQ(Date::weekday(1721426), 1);
  EXPECT_NE(Date::julian(2000, 2, 29), -1);
  EXPECT_EQ(Date::julian(1900, 2, 29), -1);
  EXPECT_EQ(Date::julian(2004, 13, 1), -1);
  EXPECT_EQ(Date::julian(2004, 4, 31), -1);
  EXPECT_EQ(Date::julian(2004, 4, 0), -1);
  i32 d = Date::julian(2004, 12, 31);
  EXPECT_EQ(Date::get(d, 'M'), 12);
  EXPECT_EQ(Date::get(d, 'D'), 31);
  EXPECT_EQ(Date::get(d, 'Y'), 2004);
  EXPECT_EQ(Date::get(d, 'Q'), 0);
  // One day past 31 December 9999 is out of range, as the check below shows.
  EXPECT_EQ(Date::get_day(Date::julian(2004, 3, 1)), 1);
  EXPECT_EQ(Date::get(5373485, 'D'), -1);
  // Every day of a leap year and the next round-trips.
  for (i32 n = Date::julian(2004, 1, 1); n <= Date::julian(2005, 12, 31); ++n)
    ASSERT_EQ(Date::julian(Date::get_year(n), Date::get_month(n), Date::get_day(n)), n);
}

TEST(Date, MonthArithmeticAtMonthEnds) {
  // A day the target month lacks is cut to its end, and February counts as 28 days here even in
  // the leap year 2004.
  EXPECT_EQ(Date::add_months(Date::julian(2004, 1, 31), 1), Date::julian(2004, 2, 28));
  // Month 11 + 3 = 14 carries over into month 2 of the next year.
  EXPECT_EQ(Date::add_months(Date::julian(2004, 11, 15), 3), Date::julian(2005, 2, 15));
  EXPECT_EQ(Date::add_months(Date::julian(2004, 1, 15), -1), Date::julian(2003, 12, 15));
  EXPECT_EQ(Date::add_months(Date::julian(2004, 3, 31), -1), Date::julian(2004, 2, 28));
  int m, d;
  // 2003 has 365 days, so day 366 fails and the month is set to 0.
  EXPECT_EQ(Date::month_day(2003, 366, m, d), -1);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(Date::month_day(2004, 366, m, d), 0);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 31);
}

namespace {

// A basic text table with the date, weekday and AM/PM entries, made with
// the writer, set as the table dates are written with.
class DateTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::write_file(kvtest::work_dir() + "/RESOURCE/T_DATES.TXR",
                       kvtools::write_txr("DATES", {{1, "DATE", 1, "%2d/%1d/%3,4d"},
                                                    {2, "DATE", 2, "%1d %2j{Jan|Feb|Mar} %3,4d"},
                                                    {3, "DATE", 5, "long %1d"},
                                                    {4, "DATE", 6, "short %1d"},
                                                    {5, "AMPM", 1, "AM"},
                                                    {6, "AMPM", 2, "PM"}}));
    table_.init("RESOURCE\\T_DATES.TXR");
    Date::texts = &table_;
  }
  // The pointer must be cleared because table_ is destroyed with the fixture.
  void TearDown() override { Date::texts = nullptr; }

  TxtRes table_;
};

}  // namespace

TEST_F(DateTexts, TimeTexts) {
  char buf[32];
  EXPECT_STREQ(Date::time_text(buf, sizeof buf, 0.0f, false, true), "12:00 AM");
  // The time is in minutes since midnight: 750 = 12 * 60 + 30. Below, the half in 810.5 becomes 30
  // seconds.
  EXPECT_STREQ(Date::time_text(buf, sizeof buf, 750.0f, false, true), "12:30 PM");
  EXPECT_STREQ(Date::time_text(buf, sizeof buf, 810.5f, true, false), "13:30:30");
  Date::texts = nullptr;
  EXPECT_STREQ(Date::time_text(buf, sizeof buf, 0.0f, false, true), "12:00 ");
  // The number is read as decimal digits, 13 and 30, not as minutes, and needs no table.
  EXPECT_STREQ(Date::hhmm_text(1330), "13:30");
}

TEST_F(DateTexts, DateTextUsesTheInterfaceTexts) {
  i32 n = Date::julian(2004, 3, 1);
  // The patterns number their values: 1 is the day, 2 the month and 3 the year.
  EXPECT_STREQ(date.date_text(n, false, 0), "3/1/2004");
  EXPECT_STREQ(date.date_text(n, true, 0), "1 Mar 2004");
  // The last argument adds the weekday, 1 for the short entry and 2 for the long one.
  EXPECT_STREQ(date.date_text(n, false, 1), "3/1/2004 (short 1)");  // 1 March 2004 was a Monday
  EXPECT_STREQ(date.date_text(n, false, 2), "3/1/2004 (long 1)");
  EXPECT_STREQ(date.date_text(9999999, false, 0), "");
  Date::texts = nullptr;
  EXPECT_STREQ(date.date_text(n, true, 1), "");
}

TEST(CpuClock, CountsTheProcessorClockOverOneSecond) {
  const bool counter = (cpu_features() & 0x10) != 0;
  const u32 start = plat::time_get_time();
  const u32 mhz = CpuClock();
  // Unsigned subtraction stays right if the millisecond count wraps in between: from 0xFFFFFF00 to
  // 0x300 gives 1024.
  const u32 spent = plat::time_get_time() - start;
  if (!counter) {
    // Without the counter there is nothing to measure, and the result is all ones instead of a
    // speed.
    EXPECT_EQ(mhz, 0xFFFFFFFFu);
    return;
  }
  // At least the 1,000 ms of counting (after the clock's next tick).
  EXPECT_GE(spent, 1000u);
  EXPECT_GT(mhz, 10u);
  EXPECT_LT(mhz, 100000u);
}
