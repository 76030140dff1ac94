#include <gtest/gtest.h>

#include "facilities/record/facility.hpp"
#include "ports/context.hpp"
#include "test_log.hpp"

namespace quibra::host::facilities::record {
namespace {

using Clock = RecordRequests::Clock;
using std::chrono::seconds;

// Keeps what the page would receive.
struct Page final : ports::Pages {
  std::vector<bridge::Json> received;
  void deliver(std::uint64_t, const bridge::Json& message) override { received.push_back(message); }
};

struct Recording {
  quibra::host::testing::TempDir dir;
  std::shared_ptr<log::Log> log = quibra::host::testing::quiet_log(dir);
  Page page;
  ports::EventHub events{page};
  Clock::time_point now{};
  RecordRequests requests{events, *log, [this] { return now; }};
};

TEST(Record, ARequestIsTakenOnceAndTellsThePage) {
  Recording r;
  r.events.listen(kEvent, 7);
  EXPECT_FALSE(r.requests.take()) << "nothing was asked yet";
  r.requests.raise();
  ASSERT_EQ(r.page.received.size(), 1u);
  EXPECT_EQ(r.page.received[0]["event"], kEvent);
  EXPECT_TRUE(r.requests.take());
  EXPECT_FALSE(r.requests.take()) << "a second panel must not start a second recorder";
}

TEST(Record, ARequestNobodyTookInTimeIsDropped) {
  Recording r;
  r.requests.raise();
  r.now += RecordRequests::kLifetime;
  EXPECT_TRUE(r.requests.take()) << "still fresh at its last moment";

  r.requests.raise();
  r.now += RecordRequests::kLifetime + seconds(1);
  EXPECT_FALSE(r.requests.take());
  // A new ask counts from its own moment.
  r.requests.raise();
  EXPECT_TRUE(r.requests.take());
}

TEST(Record, TwoAsksBeforeATakeStartOneRecording) {
  Recording r;
  r.requests.raise();
  r.now += seconds(1);
  r.requests.raise();
  EXPECT_TRUE(r.requests.take());
  EXPECT_FALSE(r.requests.take());
}

}  // namespace
}  // namespace quibra::host::facilities::record
