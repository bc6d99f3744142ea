// Powering off and hibernating through a recording stand-in for logind: the machine is only asked
// when logind says the user may, and every refusal is told in the user's words. No test reaches
// the real session manager.
#include "platform/session_power.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

struct TRecordingBus : ISessionPowerBus {
  std::string answer, error;
  std::vector<std::string> calls;
  std::string Can(const char* what) override {
    calls.push_back(std::string("Can") + what);
    return answer;
  }
  std::string Do(const char* what) override {
    calls.push_back(what);
    return error;
  }
};

} // namespace

TEST(SessionPower, TheMachineIsAskedOnlyWhenLogindAllowsAndRefusalsAreTold) {
  struct Case {
    const char* answer;
    const char* error;
    bool asked, done;
    const char* told; // part of the message, empty when none
  } cases[] = {
      {"yes", "", true, true, ""},
      {"challenge", "", true, true, ""},
      {"yes", "Interactive authentication required.", true, false, "Interactive authentication required"},
      {"no", "", false, false, "this user may not do it"},
      {"na", "", false, false, "this machine cannot do it"},
      {"", "", false, false, "does not answer"},
      {"maybe", "", false, false, "does not answer"},
  };
  for (const Case& c : cases)
    for (bool hibernate : {false, true}) {
      auto bus = std::make_unique<TRecordingBus>();
      bus->answer = c.answer;
      bus->error = c.error;
      TRecordingBus* seen = bus.get();
      std::string told;
      TSessionPowerControl power(std::move(bus), [&told](const std::string& t) { told = t; });
      const bool done = hibernate ? power.Hibernate() : power.PowerOff();
      const std::string what = hibernate ? "Hibernate" : "PowerOff";
      EXPECT_EQ(done, c.done) << c.answer << " " << what;
      std::vector<std::string> expected = {"Can" + what};
      if (c.asked)
        expected.push_back(what);
      EXPECT_EQ(seen->calls, expected) << c.answer;
      if (*c.told) {
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find(hibernate ? "hibernated" : "powered off"), std::string::npos) << told;
      } else {
        EXPECT_EQ(told, "");
      }
    }
  EXPECT_EQ(PowerAnswerOf("yes"), TPowerAnswer::Yes);
  EXPECT_FALSE(PowerAllowed(PowerAnswerOf("no")));
}
