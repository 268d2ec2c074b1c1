#include "vantory/util/date_time.h"

#include <gtest/gtest.h>

namespace vantory::util {
namespace {

DateTime at(std::int64_t seconds, std::uint32_t nanos = 0) { return DateTime::from_unix(seconds, nanos).value(); }

TEST(DateTime, WritesBothRfc3339Forms) {
  struct Case {
    DateTime t;
    std::string z;
    std::string offset;
  };
  const Case cases[] = {
      {at(0), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00+00:00"},
      {at(-1, 999'999'000), "1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999+00:00"},
      {at(1'714'557'600, 500'000'000), "2024-05-01T10:00:00.500Z", "2024-05-01T10:00:00.500+00:00"},
      {at(1, 1), "1970-01-01T00:00:01.000000001Z", "1970-01-01T00:00:01.000000001+00:00"},
      {at(1, 120'000), "1970-01-01T00:00:01.000120Z", "1970-01-01T00:00:01.000120+00:00"},
      {at(253'402'300'799), "9999-12-31T23:59:59Z", "9999-12-31T23:59:59+00:00"},
      {at(253'402'300'800), "+10000-01-01T00:00:00Z", "+10000-01-01T00:00:00+00:00"},
      {DateTime::from_civil({-1, 1, 1, 0, 0, 0, 0}).value(), "-0001-01-01T00:00:00Z", "-0001-01-01T00:00:00+00:00"},
      {DateTime::from_civil({0, 2, 29, 0, 0, 0, 0}).value(), "0000-02-29T00:00:00Z", "0000-02-29T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.to_rfc3339_z(), c.z);
    EXPECT_EQ(c.t.to_rfc3339_offset(), c.offset);
    EXPECT_EQ(parse_rfc3339(c.z).value_or(DateTime::min()), c.t) << c.z;
  }
}

TEST(DateTime, FloorsBefore1970) {
  const DateTime t = at(-1, 500'000'000);  // 1969-12-31T23:59:59.5Z
  EXPECT_EQ(t.unix_seconds(), -1);
  EXPECT_EQ(t.unix_millis(), -500);
  EXPECT_EQ(DateTime::from_unix_millis(-1).value(), at(-1, 999'000'000));
  EXPECT_EQ(DateTime::from_unix_micros(-1'500'000).value(), at(-2, 500'000'000));
  const CivilDateTime c = t.to_civil();
  EXPECT_EQ(c.year, 1969);
  EXPECT_EQ(c.second, 59u);
}

TEST(DateTime, ChromiumEpoch) {
  EXPECT_EQ(DateTime::from_chromium_micros(0).value().to_rfc3339_z(), "1601-01-01T00:00:00Z");
  EXPECT_EQ(DateTime::from_chromium_micros(11'644'473'600'000'000).value(), at(0));
  EXPECT_EQ(DateTime::from_chromium_micros(13'350'000'000'123'456).value().to_rfc3339_z(),
            "2024-01-17T21:20:00.123456Z");
  EXPECT_EQ(DateTime::from_chromium_micros(-1).value().to_rfc3339_z(), "1600-12-31T23:59:59.999999Z");
  // The extremes of a 64-bit count lie outside the range: no overflow, no value.
  EXPECT_FALSE(DateTime::from_chromium_micros(INT64_MAX));
  EXPECT_FALSE(DateTime::from_chromium_micros(INT64_MIN));
}

TEST(DateTime, Range) {
  EXPECT_EQ(DateTime::min().to_civil().year, DateTime::min_year);
  EXPECT_EQ(DateTime::max().to_civil().year, DateTime::max_year);
  EXPECT_FALSE(DateTime::from_unix(DateTime::max().unix_seconds() + 1));
  EXPECT_FALSE(DateTime::from_unix(DateTime::min().unix_seconds() - 1));
  EXPECT_FALSE(DateTime::from_unix(0, 1'000'000'000));
  EXPECT_EQ(DateTime::max().unix_micros(), 8'210'266'876'799'999'999);
  EXPECT_TRUE(DateTime::min().unix_millis());
}

TEST(DateTime, ReadsRfc3339Leniently) {
  struct Case {
    std::string text;
    std::string utc;  // empty: the text is refused
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01t10:00:00z", "2024-05-01T10:00:00Z"},
      {"2024-05-01 10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00 UTC", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00utc", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.5-01:30", "2024-05-01T11:30:00.500Z"},
      {"2024-05-01T10:00:00.1234567891234Z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00+0200", "2024-05-01T08:00:00Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z"},
      {"1601-01-01T00:00:00Z", "1601-01-01T00:00:00Z"},
      {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00Z"},
      {"2024-02-30T00:00:00Z", ""},
      {"2023-02-29T00:00:00Z", ""},
      {"1900-02-29T00:00:00Z", ""},
      {"2024-13-01T00:00:00Z", ""},
      {"2024-05-01T24:00:00Z", ""},
      {"2024-05-01T10:00:60Z", ""},
      {"2024-05-01T10:00:00", ""},
      {"2024-05-01", ""},
      {"2024-05-01T10:00:00Zx", ""},
      {"2024-05-01T10:00:00.Z", ""},
      {"2024-05-01T10:00:00+24:00", ""},
      {" 2024-05-01T10:00:00Z", ""},
      {"yesterday", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    if (c.utc.empty()) {
      EXPECT_FALSE(r) << c.text;
    } else {
      ASSERT_TRUE(r) << c.text << ": " << r.error().to_string();
      EXPECT_EQ(r->to_rfc3339_z(), c.utc) << c.text;
    }
  }
  EXPECT_EQ(parse_rfc3339("2024-02-30T00:00:00Z").error().to_string(), "no possible date and time matching input");
  EXPECT_EQ(parse_rfc3339("2024-05-01T10:00").error().to_string(), "premature end of input");
}

TEST(DateTime, ReadsMailDates) {
  struct Case {
    std::string text;
    std::string utc;  // empty: refused
  };
  const Case cases[] = {
      {"Tue, 1 Jul 2003 10:52:37 +0200", "2003-07-01T08:52:37Z"},
      {"1 Jul 2003 10:52:37 +0200", "2003-07-01T08:52:37Z"},
      {"Fri, 21 Nov 1997 09:55:06 -0600", "1997-11-21T15:55:06Z"},
      {"Thu, 13 Feb 1969 23:32 -0330 (Newfoundland Time)", "1969-02-14T03:02:00Z"},
      {"Mon,\r\n 25 Dec 23 10:00:00 GMT", "2023-12-25T10:00:00Z"},
      {"25 Dec 99 10:00:00 UT", "1999-12-25T10:00:00Z"},
      {"25 Dec 103 10:00:00 EST", "2003-12-25T15:00:00Z"},
      {"25 dec 2023 10:00:00 pdt", "2023-12-25T17:00:00Z"},
      {"25 Dec 2023 10:00:00 Z", "2023-12-25T10:00:00Z"},
      {"(comment (nested)) 25 Dec 2023 10 : 00 : 00 +0000 (trailing)", "2023-12-25T10:00:00Z"},
      {"Wed, 31 Dec 1969 23:59:59 +0000", "1969-12-31T23:59:59Z"},
      {"Tue, 30 Feb 2024 10:00:00 +0000", ""},
      {"Tue, 1 Jul 2003 10:52:37", ""},
      {"Tue 1 Jul 2003 10:52:37 +0200", ""},
      {"Fun, 1 Jul 2003 10:52:37 +0200", ""},
      {"1 Jly 2003 10:52:37 +0200", ""},
      {"1 Jul 2003 10:52:37 +02", ""},
      {"1 Jul 2003 10:52:37 +0200 extra", ""},
      {"1 Jul 2003 10:52:37 XYZ", ""},
      {"1 Jul 2003 25:52:37 +0200", ""},
      {"2003-07-01T10:52:37Z", ""},
      {"", ""},
      {"(unclosed 1 Jul 2003 10:52:37 +0200", ""},
      // Years and hours take at least two digits; shorter ones are refused,
      // not guessed.
      {"1 Jan 05 10:00 +0000", "2005-01-01T10:00:00Z"},
      {"1 Jan 5 10:00 +0000", ""},
      {"1 Jan 2005 9:00 +0000", ""},
      {"1 Jan 2005 009:00 +0000", ""},
      {"1 Jan 2005 10:0 +0000", ""},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc5322(c.text);
    if (c.utc.empty()) {
      EXPECT_FALSE(r) << c.text;
    } else {
      ASSERT_TRUE(r) << c.text << ": " << r.error().to_string();
      EXPECT_EQ(r->to_rfc3339_z(), c.utc) << c.text;
    }
  }
  EXPECT_EQ(parse_rfc5322("1 Jan 5 10:00 +0000").error().to_string(), "input contains invalid characters");
  EXPECT_EQ(parse_rfc5322("1 Jan 2005 9:00 +0000").error().to_string(), "input contains invalid characters");
}

}  // namespace
}  // namespace vantory::util
