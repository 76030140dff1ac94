#include "bridge/bridge.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/startup.hpp"
#include "facilities/deeplink/facility.hpp"
#include "facilities/defaults/facility.hpp"
#include "facilities/log/facility.hpp"
#include "facilities/process/facility.hpp"
#include "facilities/record/facility.hpp"
#include "facilities/shell/facility.hpp"
#include "facilities/updater/facility.hpp"
#include "ports/settings.hpp"
#include "test_log.hpp"

namespace quibra::host {
namespace {

using bridge::Json;
using quibra::host::testing::TempDir;

// Stands in for the window: keeps what would reach the page.
struct RecordingShell final : ports::Shell {
  std::vector<std::pair<std::uint64_t, Json>> delivered;
  void deliver(std::uint64_t callback, const Json& message) override {
    delivered.emplace_back(callback, message);
  }
  void open_uri(const std::string&, std::function<void(Status)> done) override {
    done(fail("no browser here"));
  }
  void quit(int) override {}
  void restart() override {}
  std::string shell_version() const override { return "test shell"; }
  void set_menu_texts(const Json&, bool) override {}
  Json menu_text(const std::string&) const override { return nullptr; }
};

// The host's context with every facility installed, as the start-up sequence builds it.
struct Installed {
  TempDir dir;
  ports::Context context;
  ports::Startup startup = app::build_startup({});
  RecordingShell shell;
  std::unique_ptr<facilities::deeplink::OpenRequests> requests;
  std::unique_ptr<facilities::record::RecordRequests> recordings;
  bool startup_record = false;

  Installed() {
    context.log = quibra::host::testing::quiet_log(dir);
    auto setup = context.setup();
    facilities::log::install(setup, *context.log);
    facilities::updater::install(setup, {}, context.pages(), context.main_loop.poster(),
                                 *context.log);
    facilities::shell::install(setup, context.opener(), *context.log);
    facilities::process::install(setup, context.lifecycle(), *context.log);
    requests = std::make_unique<facilities::deeplink::OpenRequests>("quibra", context.urls,
                                                                    context.events, *context.log);
    facilities::deeplink::install(setup, *requests, context.urls, context.startup_urls);
    facilities::deeplink::register_host_command(setup, context.urls);
    recordings = std::make_unique<facilities::record::RecordRequests>(context.events, *context.log);
    facilities::record::install(setup, *recordings, startup_record);
    facilities::defaults::install(setup, context.info(), context.events);
    context.startup = &startup;
    context.attach(&shell);
  }

  std::string log_text() {
    // Without the flush, lines still buffered could be missing from the file read below.
    context.log->flush();
    std::ifstream in(dir.path / "Quibra.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The defaults are an origin and window that the access table accepts, so a test changes only
  // the part it is about.
  Result<Json> call(std::string name, Json args = Json::object(), std::string origin = "app://main",
                    std::string window = "main") {
    // Commands that answer from a worker (the updater's) may answer after this returns.
    auto answer = std::make_shared<std::optional<Result<Json>>>();
    bridge::Call call{std::move(name), std::move(args), std::move(window), std::move(origin)};
    bridge::dispatch(context.commands, startup.access, call,
                     bridge::Reply([answer](Result<Json> r) {
                       // Keeps the first answer and ignores later ones; the shared pointer keeps
                       // the slot alive for a reply that outlives this call.
                       if (!*answer) answer->emplace(std::move(r));
                     }));
    if (!*answer) return fail("no answer");
    return std::move(**answer);
  }
};

TEST(Access, DecidesByNameWindowAndOrigin) {
  Installed host;
  struct Case {
    const char* name;
    const char* origin;
    const char* window;
    const char* error;  // nullptr: answered with a result
  };
  const Case cases[] = {
      {"get_startup_deeplink", "app://main", "main", nullptr},
      {"plugin:deep-link|get_current", "app://main", "main", nullptr},
      {"plugin:app|version", "app://main", "main", nullptr},
      {"plugin:shell|execute", "app://main", "main",
       "Command plugin:shell|execute not allowed by ACL"},
      {"plugin:shell|spawn", "app://main", "main", "Command plugin:shell|spawn not allowed by ACL"},
      {"plugin:shell|kill", "app://main", "main", "Command plugin:shell|kill not allowed by ACL"},
      {"plugin:nothing|here", "app://main", "main", "Command plugin:nothing|here not found"},
      {"run_anything", "app://main", "main", "Command run_anything not found"},
      {"get_startup_deeplink", "https://example.org", "main",
       "Command get_startup_deeplink not allowed by ACL"},
      {"get_startup_deeplink", "", "main", "Command get_startup_deeplink not allowed by ACL"},
      {"get_startup_deeplink", "app://other", "main",
       "Command get_startup_deeplink not allowed by ACL"},
      {"get_startup_deeplink", "app://main", "second",
       "Command get_startup_deeplink not allowed by ACL"},
      {"take_record_request", "app://main", "main", nullptr},
      // Another page must not switch the microphone on, nor take the request away.
      {"take_record_request", "https://example.org", "main",
       "Command take_record_request not allowed by ACL"},
      {"plugin:updater|download_and_install", "app://main", "main",
       "invalid arguments: no update offer with that rid"},
      // Granted to the window but not offered: the same text as any unknown command.
      {"plugin:menu|new", "app://main", "main", "Command plugin:menu|new not found"},
      {"plugin:tray|new", "app://main", "main", "Command plugin:tray|new not found"},
      {"plugin:deep-link|register", "app://main", "main",
       "Command plugin:deep-link|register not allowed by ACL"},
      {"plugin:shell|open", "app://main", "main",
       "refused to open the address: only mailto:, tel:, http and https addresses are opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + c.origin + " in " + c.window);
    auto answer = host.call(c.name, Json::object(), c.origin, c.window);
    if (c.error) {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().message, c.error);
    } else {
      EXPECT_TRUE(answer.ok()) << answer.error().message;
    }
  }
}

// Calls the whole granted set without arguments. Errors about arguments or unknown names are fine;
// only the text of an access refusal fails the test, so a new grant is covered without a change
// here.
TEST(Access, EveryGrantedCommandIsAnsweredOrUnknownNeverRefused) {
  Installed host;
  const auto& granted = host.startup.access.granted();
  // Granted commands are answered or unknown, never refused by the access table.
  for (const auto& name : granted) {
    auto answer = host.call(name);
    if (!answer.ok())
      EXPECT_EQ(answer.error().message.find("not allowed"), std::string::npos) << name;
  }
  // Guards the loop above, which would also pass on an empty set.
  for (const char* name : {"plugin:shell|open", "plugin:process|restart", "plugin:event|listen",
                           "plugin:updater|download_and_install", "get_startup_deeplink"})
    EXPECT_TRUE(granted.contains(name)) << name;
  EXPECT_FALSE(granted.contains("plugin:shell|execute"));
}

// No set-up step has run here: installing the facilities is enough for these commands to answer.
TEST(Access, AnswersInformationalCommands) {
  Installed host;
  EXPECT_EQ(*host.call("plugin:app|version"), std::string(settings::kVersion));
  EXPECT_EQ(*host.call("plugin:app|name"), "Quibra");
  EXPECT_EQ(*host.call("plugin:app|identifier"), "com.quibra.desktop");
  EXPECT_EQ(*host.call("plugin:window|title"), "Quibra");
  EXPECT_EQ(*host.call("plugin:log|log", {{"level", 3}, {"message", "from the page"}}), nullptr);
}

TEST(Shell, OpensOnlyMailPhoneAndWebAddresses) {
  struct Case {
    const char* address;
    bool allowed;
  };
  // The whole address counts, so a leading blank is refused rather than trimmed. Among web hosts
  // a.b passes where a alone is refused, and _x.org passes where -x.org is refused.
  const Case cases[] = {
      {"https://example.org", true},
      {"https://example.org/path?q=1", true},
      {"http://a.b", true},
      {"https://_x.org", true},
      {"mailto:someone@example.org", true},
      {"tel:0612345678", true},
      {"file:///etc/passwd", false},
      {"https://-x.org", false},
      {"https://a", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"tel:+33612345678", false},
      {" https://example.org", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(facilities::shell::may_open(c.address), c.allowed) << c.address;
}

TEST(DeepLinks, StartupUrlsAreTheFirstOpenRequest) {
  Installed host;
  EXPECT_EQ(*host.call("get_startup_deeplink"), nullptr);
  EXPECT_EQ(*host.call("plugin:deep-link|get_current"), nullptr);

  // Filled after installation but before set-up, which shows that the list is read when the set-up
  // step runs, not when it is registered.
  host.context.startup_urls = {"quibra://auth/callback?code=first"};
  for (auto& facility : host.context.facilities)
    ASSERT_TRUE(facility.setup().ok()) << facility.name;
  EXPECT_EQ(*host.call("get_startup_deeplink"), Json::array({"quibra://auth/callback?code=first"}));

  // A later request replaces the list rather than adding to it, and both commands read the same
  // one.
  host.requests->open({"quibra://auth/callback?code=a", "quibra://auth/callback?code=b"});
  const Json both = Json::array({"quibra://auth/callback?code=a", "quibra://auth/callback?code=b"});
  EXPECT_EQ(*host.call("get_startup_deeplink"), both);
  EXPECT_EQ(*host.call("plugin:deep-link|get_current"), both);
}

TEST(DeepLinks, OpenRequestsCarrySerialisedUrlsAndDropWhatDoesNotParse) {
  Installed host;
  ASSERT_TRUE(
      host.call("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 5}}).ok());
  // Two of the five survive: the scheme QUIBRA is lowered and the blank in the fragment becomes
  // %20. The unclosed bracket, the blank in the host and the foreign scheme each drop their own
  // URL without dropping the rest.
  host.requests->open({"QUIBRA://auth/callback?code=X", "quibra://[::1", "quibra://a b/c",
                       "https://example.org/auth/callback?code=y", "quibra://auth/callback#a b"});
  const Json expected =
      Json::array({"quibra://auth/callback?code=X", "quibra://auth/callback#a%20b"});
  EXPECT_EQ(*host.call("get_startup_deeplink"), expected);
  // One event for the whole request, carrying both URLs, not one each.
  ASSERT_EQ(host.shell.delivered.size(), 1u);
  EXPECT_EQ(host.shell.delivered[0].second["payload"], expected);
  const std::string log = host.log_text();
  // Dropped URLs are logged with parts masked: the path c and the code value y are each expected
  // as a redaction mark.
  for (const char* dropped : {"quibra://[::1", "quibra://a b/<redacted>",
                              "https://example.org/auth/callback?code=<redacted>"})
    EXPECT_NE(log.find(std::string("does not parse as a quibra: URL: ") + dropped),
              std::string::npos)
        << dropped << "\n"
        << log;

  // Nothing usable: no event, and the last request's URLs stay.
  host.requests->open({"quibra://[", "mailto:x@y"});
  EXPECT_EQ(host.shell.delivered.size(), 1u);
  EXPECT_EQ(*host.call("get_startup_deeplink"), expected);
}

TEST(Refusals, ShowControlCharactersOfTheNameAsEscapes) {
  Installed host;
  struct Case {
    std::string name;
    const char* error;
  };
  // The explicit lengths keep the NUL inside the name: 18 characters, the NUL and x make 20. Built
  // from the bare literal, the first name would end at version and reach a real command. The third
  // is unknown because the newline makes it differ from the known plugin:shell|execute.
  const Case cases[] = {
      {std::string("plugin:app|version\0x", 20), "Command plugin:app|version\\u0000x not found"},
      {std::string("\0", 1), "Command \\u0000 not found"},
      {"plugin:shell|execute\n", "Command plugin:shell|execute\\u000A not found"},
  };
  for (const Case& c : cases) {
    auto answer = host.call(c.name);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, c.error);
  }
  // Known but not granted, with a control character: still refused whole.
  host.context.commands.add_known(std::string("plugin:x|\x01y", 11));
  // Registered and looked up with the raw byte, which only the message shows as an escape.
  auto refused = host.call(std::string("plugin:x|\x01y", 11));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Command plugin:x|\\u0001y not allowed by ACL");
}

TEST(DeepLinks, FacilitiesAreSetUpInInstallOrder) {
  Installed host;
  std::vector<std::string> names;
  for (auto& facility : host.context.facilities) names.push_back(facility.name);
  EXPECT_EQ(names, (std::vector<std::string>{"log", "updater", "shell", "process", "deep-link",
                                             "record"}));
}

TEST(Events, DeliversToListenersUntilUnlistenedOrCleared) {
  Installed host;
  auto first =
      host.call("plugin:event|listen",
                {{"event", "deep-link://new-url"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
  auto second =
      host.call("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 9}});
  auto other = host.call("plugin:event|listen", {{"event", "other"}, {"handler", 11}});
  ASSERT_TRUE(first.ok() && second.ok() && other.ok());
  EXPECT_NE(*first, *second);

  const Json payload = Json::array({"quibra://auth/callback?code=x"});
  // Clears the record first, so each count below is that of a single emission.
  const auto emit = [&] {
    host.shell.delivered.clear();
    host.context.events.emit("deep-link://new-url", payload);
    return host.shell.delivered;
  };
  auto deliveries = emit();
  ASSERT_EQ(deliveries.size(), 2u);
  // Deliveries follow the order of subscription. The handler number travels as the callback, while
  // the message carries the id that listen returned.
  EXPECT_EQ(deliveries[0].first, 7u);
  EXPECT_EQ(deliveries[0].second,
            (Json{{"event", "deep-link://new-url"}, {"id", *first}, {"payload", payload}}));
  EXPECT_EQ(deliveries[1].first, 9u);

  // The event name must match the subscription.
  ASSERT_TRUE(host.call("plugin:event|unlisten", {{"event", "other"}, {"eventId", *first}}).ok());
  // The mismatched call is answered as a success yet removes nothing, so both listeners remain.
  EXPECT_EQ(emit().size(), 2u);
  ASSERT_TRUE(
      host.call("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", *first}})
          .ok());
  EXPECT_EQ(emit().size(), 1u);

  // This is the step for a replaced page: the remaining listener, handler 9, goes too.
  host.context.events.clear();
  EXPECT_TRUE(emit().empty());
  EXPECT_FALSE(host.call("plugin:event|listen", {{"event", "x"}}).ok());
}

TEST(Channels, NumberTheirMessagesInOrder) {
  std::vector<std::pair<std::uint64_t, Json>> sent;
  auto channel =
      bridge::Channel::from_arg(Json{{"__QUIBRA_CHANNEL__", 42}},
                                [&](std::uint64_t id, Json m) { sent.emplace_back(id, m); });
  ASSERT_TRUE(channel.ok());
  channel->send({{"event", "Started"}});
  channel->send({{"event", "Finished"}});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, 42u);
  // Each message is wrapped with an index that counts from 0, from which the receiver can tell the
  // order.
  EXPECT_EQ(sent[0].second, (Json{{"index", 0}, {"message", {{"event", "Started"}}}}));
  EXPECT_EQ(sent[1].second["index"], 1);
  // Neither a bare string nor a non-numeric id makes a channel; nothing is sent, so a null sender
  // will do.
  EXPECT_FALSE(bridge::Channel::from_arg(Json("channel"), nullptr).ok());
  EXPECT_FALSE(bridge::Channel::from_arg(Json{{"__QUIBRA_CHANNEL__", "x"}}, nullptr).ok());
}

TEST(Replies, AnswerWhenDroppedUnanswered) {
  std::optional<Result<Json>> answer;
  {
    // The block ends the reply's life without an answer; the optional is declared outside it so
    // that the result can still be read.
    bridge::Reply reply([&](Result<Json> r) { answer.emplace(std::move(r)); });
  }
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error().message, "command ended without an answer");
}

TEST(Replies, AnswerOnce) {
  int answers = 0;
  bridge::Reply reply([&](Result<Json>) { ++answers; });
  // Copies share one answered state, so the late failure through the second is ignored after the
  // first has succeeded. The count is read while both still exist.
  bridge::Reply copy = reply;
  reply.ok(1);
  copy.fail("late");
  EXPECT_EQ(answers, 1);
}

TEST(Origins, AreSchemeHostAndPort) {
  struct Case {
    const char* uri;
    const char* origin;
  };
  // The scheme is lowered; user name, password, path, query and fragment are dropped; a port that
  // is given stays, as 3000 does. An address without a host gives an empty origin, which the
  // access test above expects to be refused.
  const Case cases[] = {
      {"app://main/en/sign-in/", "app://main"},
      {"app://main", "app://main"},
      {"APP://main/x", "app://main"},
      {"http://localhost:3000/en/", "http://localhost:3000"},
      {"https://user:pw@example.org/x", "https://example.org"},
      {"https://example.org?x#y", "https://example.org"},
      {"about:blank", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge::origin_of(c.uri), c.origin) << c.uri;
}

}  // namespace
}  // namespace quibra::host
