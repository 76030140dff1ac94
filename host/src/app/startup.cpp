/*
 * Takes the process from its arguments to an exit status: it installs the facilities into one
 * context, settles whether this process or one already running serves the request, then builds the
 * window and runs the event loop. The order matters: the log file is opened only after the
 * instance claim, and facilities are installed first and set up later, before the window exists.
 * Configuration is made twice from the same variant, early for the installs and again on the
 * start-up thread for the window. The status is 0 for a handover, 1 for a reported failure, 101
 * for a failed start-up thread, otherwise the loop's own.
 */
#include "app/startup.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "facilities/deeplink/facility.hpp"
#include "facilities/defaults/facility.hpp"
#include "facilities/log/facility.hpp"
#include "facilities/process/facility.hpp"
#include "facilities/record/facility.hpp"
#include "facilities/shell/facility.hpp"
#include "facilities/updater/facility.hpp"
#include "platform/instance.hpp"
#include "platform/window.hpp"
#include "ports/settings.hpp"

namespace quibra::host::app {

using ports::Context;
using ports::Setup;

// A version set in the variant wins over the built-in one. The result depends on nothing but the
// variant and the build settings, so run and build_startup get equal values from separate calls.
Config make_config(const Variant& variant) {
  Config config;
  config.product_name = "Quibra";
  config.version = variant.version.empty() ? std::string(settings::kVersion) : variant.version;
  config.identifier = "com.quibra.desktop";
  config.description = "Voice-first expense tracking";
  config.scheme = "quibra";
  config.window.label = "main";
  config.window.title = config.product_name;
  config.backend_url = std::string(settings::kBackendUrl);
  config.update_endpoint = std::string(settings::kUpdateEndpoint);
  config.update_public_key = std::string(settings::kUpdatePublicKey);
  config.variant = variant;
  if (variant.dev_server.empty()) {
    config.origin = "app://main";
    config.first_address = "app://main/en/sign-in/";
  } else {
    // origin_of gives an empty string for a value without "://", so the dev server must be given
    // with its scheme. The path below is appended as it is, so the value should not end in a
    // slash.
    config.origin = bridge::origin_of(variant.dev_server);
    config.first_address = variant.dev_server + "/en/sign-in/";
  }
  return config;
}

Startup build_startup(const Variant& variant) {
  Config config = make_config(variant);
  // Copied out before config is moved into the result. It is the one origin whose pages may call
  // commands.
  std::vector<std::string> origins{config.origin};
  return Startup{std::move(config), site::Table(site::embedded_site()),
                 bridge::AccessTable::standard(std::move(origins))};
}

// The job lives in this stack frame and the thread works through a pointer to it, so the function
// must not return between creation and join.
StartupOutcome build_startup_on_thread(const Variant& variant) {
  struct Job {
    const Variant* variant;
    StartupOutcome outcome;
  } job{&variant, {}};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  // If the stack size is refused, pthread_create is skipped, so both failures end in thread_failed
  // with no thread to join.
  const bool created = pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024) == 0 &&
                       pthread_create(
                           &thread, &attributes,
                           [](void* data) -> void* {
                             auto* job = static_cast<Job*>(data);
                             // An exception leaving a thread's start function would terminate the
                             // process, so it becomes text for run to print, and startup stays
                             // empty as the sign of failure.
                             try {
                               job->outcome.startup.emplace(build_startup(*job->variant));
                             } catch (const std::exception& error) {
                               job->outcome.error = error.what();
                             } catch (...) {
                               job->outcome.error = "unknown failure";
                             }
                             return nullptr;
                           },
                           &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) {
    job.outcome.thread_failed = true;
    return std::move(job.outcome);
  }
  pthread_join(thread, nullptr);
  return std::move(job.outcome);
}

// Keeps matching arguments in order and in their original spelling. Just the scheme and its colon
// are compared, ignoring case: for "quibra", "QUIBRA:x" has the head "quibra:" and is kept, while
// "quib" is shorter than the prefix and cannot match. The scheme itself must be passed in lower
// case.
std::vector<std::string> open_request_urls(int argc, char** argv, std::string_view scheme) {
  std::vector<std::string> urls;
  const std::string prefix = std::string(scheme) + ":";
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string head = argument.substr(0, prefix.size());
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == prefix) urls.push_back(std::move(argument));
  }
  return urls;
}

handoff::Request open_request(int argc, char** argv, std::string_view scheme) {
  handoff::Request request{open_request_urls(argc, argv, scheme)};
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--record") request.record = true;
  return request;
}

namespace {

// The link names the running binary however it was started; argv[0] may be relative or a bare
// name. If the link cannot be read, the fallback is resolved against the current directory.
std::filesystem::path own_executable(const char* fallback) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::absolute(fallback) : path;
}

int running_failed(const std::string& message) {
  std::cerr << "error while running application: " << message << std::endl;
  return 1;
}

}  // namespace

int run(const Variant& variant, int argc, char** argv) {
  platform::configure_web_engine();

  // 1. The builder: the context the facilities install into.
  Context context;
  // The installs and the instance claim need the identifier, scheme and update settings before the
  // start-up thread has run.
  const Config early = make_config(variant);
  Setup setup = context.setup();

  // 2. Logging; the file is opened once this process knows it is the one that keeps running.
  log::Options log_options{log::default_file(early.identifier, early.product_name)};
  // A process that only hands its request over must not open the log file of the running one, so
  // file output waits for open_file after the claim.
  log_options.to_file = false;
  auto log = log::Log::open(log_options);
  if (!log) return running_failed(log.error().message);
  context.log = std::move(*log);
  facilities::log::install(setup, *context.log);
  auto host = context.log->module("host");

  // 3 to 6. Updater, shell-open, process, deep links.
  host::updater::Settings update_settings;
  update_settings.endpoint = early.update_endpoint;
  update_settings.public_key = early.update_public_key;
  update_settings.version = early.version;
  // The directory holding the executable: /opt/app/bin for /opt/app/bin/quibra.
  update_settings.install = own_executable(argv[0]).parent_path();
  update_settings.private_staging =
      std::filesystem::path(g_get_user_cache_dir()) / early.identifier;
  update_settings.require_https = settings::kReleaseBuild;
  facilities::updater::install(setup, std::move(update_settings), context.pages(),
                               context.main_loop.poster(), *context.log);
  facilities::shell::install(setup, context.opener(), *context.log);
  facilities::process::install(setup, context.lifecycle(), *context.log);
  const handoff::Request request = open_request(argc, argv, early.scheme);
  context.startup_urls = request.urls;
  context.startup_record = request.record;
  // There are three outcomes: an error, an empty pointer when a running instance took the request,
  // or an owned instance that makes this process the one to stay.
  auto instance =
      platform::Instance::claim(platform::Instance::default_socket(early.identifier), request);
  if (!instance) return running_failed(instance.error().message);
  if (!*instance) {
    host->info("handed {} URL(s){} to the running instance", request.urls.size(),
               request.record ? " and a recording request" : "");
    return 0;
  }
  if (auto opened = context.log->open_file(); !opened)
    return running_failed(opened.error().message);
  host->info("{} {} starting (process {})", early.product_name, early.version, ::getpid());
  // This object and recordings below are captured by reference in the listener callback, so both
  // must stay alive until the listener is released at the end of run.
  facilities::deeplink::OpenRequests requests(early.scheme, context.urls, context.events,
                                              *context.log);
  facilities::deeplink::install(setup, requests, context.urls, context.startup_urls);
  facilities::record::RecordRequests recordings(context.events, *context.log);
  facilities::record::install(setup, recordings, context.startup_record);

  // 7. The host's own command (and the window shell's default commands).
  facilities::deeplink::register_host_command(setup, context.urls);
  facilities::defaults::install(setup, context.info(), context.events);
  // The menu bar speaks the views' language: they pass its texts once their locale is known.
  setup.command("plugin:menu|set_text", [&context](const bridge::Call& call,
                                                   const bridge::Reply& reply) {
    auto texts = call.args.find("texts");
    if (texts == call.args.end() || !texts->is_object())
      return reply.fail("invalid arguments: expected texts");
    // Optional, unlike texts: a missing or non-boolean value counts as false. The type is tested
    // before get, which throws on a mismatch.
    auto rtl = call.args.find("rtl");
    context.set_menu_texts(*texts, rtl != call.args.end() && rtl->is_boolean() && rtl->get<bool>());
    reply.ok();
  });
  // This name and the one above are also in the menu group of granted_groups(); without that grant
  // dispatch would refuse them despite the handlers.
  setup.command("plugin:menu|text",
                [&context](const bridge::Call& call, const bridge::Reply& reply) {
                  auto rid = call.args.find("rid");
                  if (rid == call.args.end() || !rid->is_string())
                    return reply.fail("invalid arguments: expected rid");
                  reply.ok(context.menu_text(rid->get<std::string>()));
                });

  // 8. Configuration, site table and access table on the start-up thread.
  StartupOutcome outcome = build_startup_on_thread(variant);
  if (outcome.thread_failed) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    return 101;
  }
  if (!outcome.startup) {
    std::cerr << "the generated context panicked during creation: " << outcome.error << std::endl;
    return 101;
  }
  // Points into the local outcome, which therefore must not be moved or reset while the context is
  // in use.
  context.startup = &*outcome.startup;
  host->info("site table holds {} files", outcome.startup->site.size());

  // 9. The application: facilities in install order, then menu, window and web view.
  if (!gtk_init_check(nullptr, nullptr)) return running_failed("cannot open the display");
  // The first setup that fails ends the start, with the facility's name in front of its message.
  for (auto& facility : context.facilities) {
    if (auto status = facility.setup(); !status)
      return running_failed(facility.name + ": " + status.error().message);
  }
  platform::Instance* listener = instance->get();
  platform::Window::Options options;
  options.data_dir = std::filesystem::path(g_get_user_data_dir()) / early.identifier;
  options.cache_dir = std::filesystem::path(g_get_user_cache_dir()) / early.identifier;
  options.executable = own_executable(argv[0]);
  // The new process makes its own claim, so this one gives up the instance before restarting;
  // otherwise the newcomer could hand over to a process about to end.
  options.before_restart = [listener] { listener->release(); };
  auto window = platform::Window::create(
      {*outcome.startup, context.commands, context.events, *context.log}, std::move(options));
  if (!window) return running_failed(window.error().message);
  platform::Window* shown = window->get();
  context.attach(shown);
  // Listening starts once the window exists, because the callback uses it. The poster brings
  // requests to the main loop, where the window may be touched.
  listener->listen(context.main_loop.poster(),
                   [&requests, &recordings, shown](handoff::Request request) {
                     // Runs even for an empty request, so starting the program again without
                     // arguments still brings the window forward.
                     shown->present();
                     if (!request.urls.empty()) requests.open(request.urls);
                     if (request.record) recordings.raise();
                   });

  // 10. The event loop.
  const int status = shown->run();
  host->info("exiting with status {}", status);
  // Reverse install order, so a facility is torn down before those installed ahead of it. Teardown
  // is optional, hence the test.
  for (auto facility = context.facilities.rbegin(); facility != context.facilities.rend();
       ++facility)
    if (facility->teardown) facility->teardown();
  // Released before the window and the request objects that the callback refers to are destroyed
  // on return.
  listener->release();
  // Clears the context's pointer while the window is still alive, since the context outlives it.
  context.attach(nullptr);
  context.log->flush();
  return status;
}

}  // namespace quibra::host::app
