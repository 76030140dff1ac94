/*
 * Runs an HTTP server on its own thread inside the test process and plays both services through
 * one handler. Each request is copied into a list of Seen records, then answered with the Answer
 * in force, which stays until answer or says replaces it. A test therefore sets the answer, makes
 * the call, reads seen, and calls forget before the next case. The request list and the Answer
 * pass between test and server threads under one mutex, and a condition variable lets the
 * destructor cut a delayed reply short.
 */
#pragma once
// A stand-in for the hosted transcription services on a free loopback port: the
// OpenAI-compatible `audio/transcriptions` form under /openai/v1 and ElevenLabs'
// `speech-to-text` under /v1. It keeps every request it gets and answers as told.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace transcription_double {

struct Seen {
  std::string path;
  httplib::Headers headers;
  std::map<std::string, std::string> fields;  // text parts
  std::string file, filename, file_type;      // the `file` part
  std::vector<std::string> order;             // part names as they came
  // httplib's header map ignores case in names. An absent header gives an empty string, so a test
  // can compare against "" to show it was not sent.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

struct Answer {
  int status = 200;
  std::string body;  // empty: the service's usual JSON around `text`
  httplib::Headers headers;
  std::chrono::milliseconds delay{0};
};

class Service {
 public:
  Service() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Seen seen{req.path, req.headers, {}, "", "", "", {}};
      for (const auto& [name, part] : req.files) {
        seen.order.push_back(name);
        if (name == "file") {
          seen.file = part.content;
          seen.filename = part.filename;
          seen.file_type = part.content_type;
        } else {
          seen.fields[name] = part.content;
        }
      }
      Answer a;
      {
        // The request is recorded before any delay, so one the client gives up on still shows in
        // seen. The answer is copied, so a later change does not affect this reply.
        std::unique_lock lock(mu_);
        seen_.push_back(std::move(seen));
        a = answer_;
        // The wait releases the mutex, leaving the test free to call answer or seen meanwhile, and
        // ends early when stopping_ is set.
        if (a.delay.count() > 0) cv_.wait_for(lock, a.delay, [this] { return stopping_; });
        if (stopping_) return;
      }
      res.status = a.status;
      for (const auto& [k, v] : a.headers) res.set_header(k, v);
      std::string body = a.body;
      // An empty body is filled with a normal transcript whatever the status, so a failure case
      // that must carry no text needs a body such as "{}".
      if (body.empty()) {
        bool scribe = req.path.find("speech-to-text") != std::string::npos;
        nlohmann::json j = scribe ? nlohmann::json{{"language_code", scribe_language_},
                                                   {"language_probability", 0.98},
                                                   {"text", text_},
                                                   {"words", nlohmann::json::array()}}
                                  : nlohmann::json{{"task", "transcribe"},
                                                   {"language", whisper_language_},
                                                   {"duration", 3.5},
                                                   {"text", text_},
                                                   {"segments", nlohmann::json::array()}};
        body = j.dump();
      }
      res.set_content(body, "application/json");
    };
    server_.Post("/openai/v1/audio/transcriptions", handle);
    server_.Post("/v1/speech-to-text", handle);
    // Binding happens before the thread starts, so port_ is already known when the URLs are built.
    // The constructor then waits until the server is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The flag is set under the lock before waking the handlers, so none can miss it. Without it,
  // the join would last until a delayed reply had run its full time.
  ~Service() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string whisper_url() const { return base() + "/openai/v1"; }
  std::string scribe_url() const { return base() + "/v1"; }

  // What the next requests are answered; `text` and the languages fill the usual answer.
  void answer(Answer a) {
    std::lock_guard lock(mu_);
    answer_ = std::move(a);
  }
  void says(std::string text, std::string whisper_language = "French",
            std::string scribe_language = "fra") {
    std::lock_guard lock(mu_);
    // Goes back to status 200, no extra headers and no delay, so an earlier failure does not
    // outlive this call.
    answer_ = Answer{};
    text_ = std::move(text);
    whisper_language_ = std::move(whisper_language);
    scribe_language_ = std::move(scribe_language);
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    // Returns a copy, which stays unchanged while further requests arrive.
    return seen_;
  }
  // Clears the record alone; the set answer and text stay in force.
  void forget() {
    std::lock_guard lock(mu_);
    seen_.clear();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  Answer answer_;
  std::string text_ = "Taxi 35 euros";
  std::string whisper_language_ = "English";
  std::string scribe_language_ = "eng";
  std::vector<Seen> seen_;
};

}  // namespace transcription_double
