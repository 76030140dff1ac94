/*
 * Stores outgoing messages as rows in auth.mailbox and shows them again over HTTP, as JSON or as
 * an HTML page. Writing happens on the connection the caller passes in, while reading takes a
 * pooled connection under the auth_admin role. Both pages share one query, which returns the rows
 * oldest first as a single JSON array.
 */
#include "mailbox/mailbox.hpp"

namespace quibra::mailbox {

Result<long long, db::DbError> deliver(db::Connection& conn, const Message& m) {
  // TRY returns a database error to the caller at once, so the log line below is written only
  // after the insert succeeded.
  auto r = TRY(conn.exec(
      "INSERT INTO auth.mailbox (to_email, subject, body_html, link, token_hash, token_type, "
      "redirect_to)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
      {m.to, m.subject, m.body_html, m.link, m.token_hash, m.token_type, m.redirect_to}));
  long long id = std::stoll(*r.at(0, 0));
  http::log_line("INFO", "mailbox",
                 "message " + std::to_string(id) + " to " + m.to + ": \"" + m.subject +
                     "\" (open /mailbox to read it)");
  return id;
}

void Pages::add_routes(http::Router& router) {
  // The handlers capture this, so the Pages object must outlive the router's use of these routes.
  router.add("GET", "/mailbox.json", http::Access::public_page,
             [this](const httplib::Request& req, httplib::Response& res) { list_json(req, res); });
  router.add("GET", "/mailbox", http::Access::public_page,
             [this](const httplib::Request& req, httplib::Response& res) { list_html(req, res); });
}

Result<nlohmann::json, db::DbError> Pages::read(const std::string& to_filter) {
  return db::run_as<nlohmann::json>(
      pool_, db::Caller{"auth_admin", std::nullopt},
      [&](db::Connection& c) -> Result<nlohmann::json, db::DbError> {
        // PostgreSQL builds the whole array, so the answer is one cell. json_agg over no rows
        // gives NULL, and coalesce turns that into '[]', which parses to an empty array. An empty
        // filter matches every row; otherwise addresses are compared without regard to case, so
        // "Ann@x" finds "ann@X".
        auto rows = TRY(c.exec(
            "SELECT coalesce(json_agg(json_build_object('id', id, 'to', to_email, 'subject', "
            "subject,"
            " 'created_at', created_at, 'link', link, 'token_hash', token_hash, 'type', token_type,"
            " 'redirect_to', redirect_to, 'html', body_html) ORDER BY id), '[]')::text"
            " FROM auth.mailbox WHERE $1 = '' OR lower(to_email) = lower($1)",
            {to_filter}));
        return nlohmann::json::parse(*rows.at(0, 0));
      });
}

void Pages::list_json(const httplib::Request& req, httplib::Response& res) {
  // A missing "to" parameter reads as an empty string, which lists all messages.
  auto mails = read(req.get_param_value("to"));
  if (!mails) return http::send_json(res, 503, {{"message", mails.error().message}});
  http::send_json(res, 200, *mails);
}

void Pages::list_html(const httplib::Request& req, httplib::Response& res) {
  auto mails = read(req.get_param_value("to"));
  if (!mails) return http::send_html(res, 503, "<p>Mailbox unavailable.</p>");
  std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Local mailbox</title>"
      "<style>body{font-family:sans-serif;max-width:50em;margin:2em auto}"
      "article{border:1px solid #ccc;border-radius:6px;padding:1em;margin:1em 0}"
      ".meta{color:#666;font-size:90%}</style></head><body><h1>Local mailbox</h1>"
      "<p>Messages the local backend would have e-mailed, newest first.</p>";
  if (mails->empty()) html += "<p>No messages yet.</p>";
  // The query sorts by ascending id, so walking backwards puts ids 1, 2, 3 on the page as 3, 2, 1.
  for (auto it = mails->rbegin(); it != mails->rend(); ++it) {
    const auto& m = *it;
    html += "<article><div class=\"meta\">To " + http::html_escape(m["to"].get<std::string>()) +
            " &middot; " + http::html_escape(m["created_at"].get<std::string>()) + "</div><h2>" +
            http::html_escape(m["subject"].get<std::string>()) + "</h2>";
    // A support message's body was escaped when it was stored; sign-in mails show their link.
    bool is_support = m["type"] == "support";
    // The body goes in as markup, so code that delivers type "support" must escape user text
    // first.
    if (is_support) html += m["html"].get<std::string>();
    html += "<p><a href=\"" + http::html_escape(m["link"].get<std::string>()) + "\">" +
            (is_support ? "Reply" : "Sign in") + "</a></p></article>";
  }
  http::send_html(res, 200, html + "</body></html>");
}

}  // namespace quibra::mailbox
