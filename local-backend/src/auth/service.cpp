/*
 * Signs users in and keeps their sessions, with all state in the database. A sign-in starts at a
 * provider page or with a mailed link; with a code challenge it is tracked in a flow state, ends
 * in a redirect carrying a code, and token() trades that code and its verifier for a session.
 * Mailed links without a challenge lead to a session directly. Each route ends in issue_session,
 * which hands out a signed access token and a refresh token. Refreshing replaces the refresh
 * token, and logout ends sessions and revokes their refresh tokens. Codes, link tokens and refresh
 * tokens are stored as hashes only.
 */
#include "auth/service.hpp"

#include <regex>

#include "auth/caller.hpp"
#include "auth/redirects.hpp"
#include "mailbox/mailbox.hpp"
#include "tokens/tokens.hpp"

namespace quibra::auth {
namespace {

// The database builds the user object as JSON text, so user() can send it unparsed while
// issue_session parses it for the claims. Both confirmation fields come from the one column
// email_confirmed_at. No row comes back for an unknown id, which callers have to check.
constexpr const char* kUserJson =
    "SELECT json_build_object('id', id, 'aud', 'authenticated', 'role', 'authenticated',"
    " 'email', email, 'email_confirmed_at', email_confirmed_at, 'phone', '',"
    " 'confirmed_at', email_confirmed_at, 'last_sign_in_at', last_sign_in_at,"
    " 'app_metadata', raw_app_meta_data, 'user_metadata', raw_user_meta_data,"
    " 'identities', '[]'::json, 'created_at', created_at, 'updated_at', updated_at,"
    " 'is_anonymous', false)::text FROM auth.users WHERE id = $1::uuid";

// The database's own message goes to the log and the client gets a fixed text. An error without an
// SQLSTATE is answered with 503, one that carries a code with 500.
AuthError db_failure(const db::DbError& e) {
  http::log_line("ERROR", "auth", "database: " + e.message);
  return AuthError{e.sqlstate.empty() ? 503 : 500, "unexpected_failure", "Database error"};
}

// For input the client can correct; the message is shown to the client, so it names the field or
// the accepted values.
AuthError validation(std::string msg) {
  return AuthError{400, "validation_failed", std::move(msg)};
}

void send_error(httplib::Response& res, const AuthError& e) {
  http::send_error(res, http::ErrorShape::auth, e);
}

// A text field of a request body: absent or null reads as empty, any other type is refused.
Result<std::string, AuthError> text_field(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::string();
  if (!it->is_string()) return fail(validation(std::string(name) + " must be a string"));
  return it->get<std::string>();
}

AuthError bad_json() {
  return AuthError{400, "bad_json", "Could not parse request body as JSON"};
}

bool plausible_email(const std::string& email) {
  static const std::regex shape(R"([^\s@\x00-\x1f]+@[^\s@\x00-\x1f]+\.[^\s@\x00-\x1f]+)");
  return email.size() <= 254 && std::regex_match(email, shape);
}

// Compares without regard to case, so "S256" and "s256" both pass; an empty method does not.
// Callers store the method as it was sent, not the lowered copy. The cast matters because
// std::tolower is undefined for negative char values.
bool supported_challenge_method(const std::string& method) {
  std::string m;
  for (char c : method) m.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return m == "s256" || m == "plain";
}

// Only tells "apple" from everything else, so the provider has to be checked beforehand, as
// authorize does.
std::string provider_title(const std::string& provider) {
  return provider == "apple" ? "Apple" : "Google";
}

// The title is escaped here but inner is inserted as it stands, because it holds markup. Callers
// must escape each outside value they put into it.
std::string page(const std::string& title, const std::string& inner) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + http::html_escape(title) +
         "</title><style>body{font-family:sans-serif;max-width:28em;margin:4em auto;padding:0 1em}"
         "label{display:block;margin:.8em 0 .2em}input{width:100%;padding:.4em}"
         "button{margin:1.2em .5em 0 0;padding:.5em 1.4em}.note{color:#666;font-size:90%}</style>"
         "</head><body>" +
         inner + "</body></html>";
}

}  // namespace

// Runs a body of statements as the auth_admin database role. Results that have to stand or fall
// together belong in one call; token() uses two on purpose, to keep a spent code spent. Passing
// db_failure gives database errors the same AuthError form as those the body returns itself.
template <typename T, typename Body>
Result<T, AuthError> Service::run(Body&& body) {
  return db::run_as<T, AuthError>(pool_, db::Caller{"auth_admin", std::nullopt},
                                  std::forward<Body>(body), db_failure);
}

void Service::add_routes(http::Router& router) {
  // Wraps a member function as a handler. The handler holds a plain this pointer, so the service
  // must live for as long as the router can call it.
  auto bind = [this](void (Service::*fn)(const httplib::Request&, httplib::Response&)) {
    return
        [this, fn](const httplib::Request& req, httplib::Response& res) { (this->*fn)(req, res); };
  };
  // Gives errors under this prefix the same shape that send_error uses in the handlers.
  router.set_error_shape("/auth/v1/", http::ErrorShape::auth);
  // Pages a browser opens directly carry no API key.
  router.add("GET", "/auth/v1/authorize", http::Access::public_page, bind(&Service::authorize));
  router.add("POST", "/auth/v1/authorize/decision", http::Access::public_page,
             bind(&Service::authorize_decision));
  router.add("GET", "/auth/v1/verify", http::Access::public_page, bind(&Service::verify_link));
  // The same path as the mailed link but another method: this one is called by a client with an
  // API key, takes a token hash in a JSON body and answers with JSON instead of a redirect.
  router.add("POST", "/auth/v1/verify", http::Access::api_key, bind(&Service::verify_token));
  router.add("POST", "/auth/v1/otp", http::Access::api_key, bind(&Service::otp));
  router.add("POST", "/auth/v1/token", http::Access::api_key, bind(&Service::token));
  router.add("GET", "/auth/v1/user", http::Access::api_key, bind(&Service::user));
  router.add("POST", "/auth/v1/logout", http::Access::api_key, bind(&Service::logout));
}

// Works in two ways. Without session_id it opens a new session and records the sign-in; with one,
// as on a refresh, it only adds a refresh token to that session. parent_hash is the hash of the
// refresh token being replaced and stays null for the first of a session. Call it inside run, on
// the connection that spent the token or code, where one was spent there, so that both belong to
// the same transaction.
Result<nlohmann::json, AuthError> Service::issue_session(db::Connection& c,
                                                         const std::string& user_id,
                                                         const std::string& method,
                                                         std::optional<std::string> session_id,
                                                         std::optional<std::string> parent_hash) {
  if (!session_id) {
    auto s =
        TRY_AS(c.exec("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id::text",
                      {user_id}),
               db_failure);
    session_id = *s.at(0, 0);
    // Done before the user is read below, so the returned user already shows this sign-in. A
    // refresh does not come through here and leaves the time as it was.
    TRY_AS(c.exec("UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid", {user_id}),
           db_failure);
  }
  // The plain token exists only in the answer; the table gets its hash. A lost refresh token
  // therefore cannot be read back, only replaced by a new sign-in.
  std::string refresh = tokens::random_token(24);
  TRY_AS(c.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, parent_hash) "
                "VALUES ($1, $2::uuid, "
                "$3)",
                {tokens::sha256_hex(refresh), *session_id, parent_hash}),
         db_failure);
  // Read on each issue, so a refresh picks up changes to the e-mail address and metadata. The
  // claims below are a copy taken at this moment and stay the same until the access token is
  // replaced.
  auto u = TRY_AS(c.exec(kUserJson, {user_id}), db_failure);
  if (u.rows.empty()) return fail(AuthError{404, "user_not_found", "User not found"});
  nlohmann::json user = nlohmann::json::parse(*u.at(0, 0));

  std::int64_t now = tokens::now_seconds();
  // The expiry is given both as a point in time and as a length: issued at 1000 with a setting of
  // 3600, expires_at is 4600 and expires_in is 3600.
  std::int64_t exp = now + settings_.jwt_expiry_seconds;
  // identify depends on three of these claims: role must be "authenticated", sub must be a string,
  // and session_id is what current_session looks up. Renaming one of them here breaks every
  // signed-in request. The braces around amr make an array with one object in it; one pair fewer
  // would make two small arrays.
  nlohmann::json claims = {
      {"iss", settings_.public_url + "/auth/v1"},
      {"sub", user_id},
      {"aud", "authenticated"},
      {"exp", exp},
      {"iat", now},
      {"email", user["email"]},
      {"phone", ""},
      {"app_metadata", user["app_metadata"]},
      {"user_metadata", user["user_metadata"]},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", nlohmann::json::array({{{"method", method}, {"timestamp", now}}})},
      {"session_id", *session_id},
      {"is_anonymous", false},
  };
  return nlohmann::json{
      {"access_token", tokens::sign_jwt(claims, settings_.jwt_secret)},
      {"token_type", "bearer"},
      {"expires_in", settings_.jwt_expiry_seconds},
      {"expires_at", exp},
      {"refresh_token", refresh},
      {"user", user},
  };
}

Result<std::string, AuthError> Service::find_or_create_user(db::Connection& c,
                                                            const std::string& email,
                                                            const nlohmann::json& app_meta,
                                                            const nlohmann::json& user_meta,
                                                            bool create) {
  auto found =
      TRY_AS(c.exec("SELECT id::text FROM auth.users WHERE lower(email) = lower($1)", {email}),
             db_failure);
  if (!found.rows.empty()) return *found.at(0, 0);
  // Reached only when the caller asked for no sign-up, which otp allows through create_user.
  if (!create) return fail(AuthError{422, "otp_disabled", "Signups not allowed for otp"});
  auto made = TRY_AS(c.exec("INSERT INTO auth.users (email, raw_app_meta_data, raw_user_meta_data, "
                            "email_confirmed_at)"
                            " VALUES ($1, $2::jsonb, $3::jsonb, now()) RETURNING id::text",
                            {email, app_meta.dump(), user_meta.dump()}),
                     db_failure);
  http::log_line("INFO", "auth", "new user " + email);
  return *made.at(0, 0);
}

// Marks a fresh, unused one-time token used; no row when it is unknown, used or old.
Result<db::Rows, AuthError> Service::spend_one_time_token(db::Connection& c,
                                                          const std::string& token_hash) {
  // Test and change are one statement, so of two requests with the same token only one gets the
  // row. Callers read the columns by position: user, redirect address, and the flow state, which
  // is null for a link asked for without a code challenge.
  auto t = TRY_AS(c.exec("UPDATE auth.one_time_tokens SET used_at = now() WHERE token_hash = $1 "
                         "AND used_at IS NULL"
                         " AND created_at > now() - make_interval(secs => $2::int)"
                         " RETURNING user_id::text, redirect_to, flow_state_id::text",
                         {token_hash, std::to_string(settings_.otp_expiry_seconds)}),
                  db_failure);
  return t;
}

// Ties the user to the flow and starts the short life of the code, which token() measures from
// code_issued_at. The conditions keep a flow that already has a code, or is used up, from getting
// another. The caller receives the plain code for the redirect, and the row keeps its hash.
Result<std::string, AuthError> Service::issue_code(db::Connection& c, const std::string& flow_id,
                                                   const std::string& user_id) {
  std::string code = tokens::random_token(24);
  TRY_AS(c.exec("UPDATE auth.flow_states SET user_id = $2::uuid, auth_code_hash = $3, "
                "code_issued_at = now()"
                " WHERE id = $1::uuid AND auth_code_hash IS NULL AND used_at IS NULL",
                {flow_id, user_id, tokens::sha256_hex(code)}),
         db_failure);
  return code;
}

// GET /authorize: the local page that stands in for the identity provider.
void Service::authorize(const httplib::Request& req, httplib::Response& res) {
  std::string provider = req.get_param_value("provider");
  std::string redirect_to = req.get_param_value("redirect_to");
  std::string challenge = req.get_param_value("code_challenge");
  std::string method = req.get_param_value("code_challenge_method");
  // Comes first because the provider is later put into the page without escaping, which works only
  // for these two fixed names.
  if (provider != "google" && provider != "apple")
    return send_error(
        res, validation("Unsupported provider: Provider " + provider + " could not be found"));
  // Answered as an error and not as a redirect, since the address to return to is the very thing
  // being refused.
  if (!is_allowed_redirect(redirect_to))
    return send_error(res, validation("redirect_to is not an allowed address"));
  // A code challenge is required here, unlike in otp, because this route has no other way to
  // finish than a code.
  if (challenge.empty() || !supported_challenge_method(method))
    return send_error(
        res, validation("PKCE flow requires code_challenge and code_challenge_method s256"));

  // The flow row remembers the address and the challenge, so the form below needs to carry only
  // the flow's id, and the posted form cannot change where the sign-in returns to.
  auto flow = run<std::string>([&](db::Connection& c) -> Result<std::string, AuthError> {
    auto r = TRY_AS(
        c.exec("INSERT INTO auth.flow_states (provider, code_challenge, code_challenge_method, "
               "redirect_to)"
               " VALUES ($1, $2, $3, $4) RETURNING id::text",
               {provider, challenge, method, redirect_to}),
        db_failure);
    return *r.at(0, 0);
  });
  if (!flow) return send_error(res, flow.error());

  std::string who = provider_title(provider);
  // Both buttons submit the same form, and the value of the one pressed becomes the decision.
  // formnovalidate lets the user decline with the e-mail field empty, although the field is
  // required.
  std::string html =
      "<h1>Sign in with " + who +
      "</h1>"
      "<p class=\"note\">Local stand-in for " +
      who +
      ": no password, nothing leaves this machine.</p>"
      "<form method=\"post\" action=\"/auth/v1/authorize/decision\">"
      "<input type=\"hidden\" name=\"flow\" value=\"" +
      http::html_escape(*flow) +
      "\">"
      "<label for=\"email\">E-mail</label><input id=\"email\" name=\"email\" type=\"email\" "
      "value=\"" +
      provider +
      ".user@example.com\" required>"
      "<label for=\"name\">Name</label><input id=\"name\" name=\"name\" value=\"" +
      who +
      " User\">"
      "<button type=\"submit\" name=\"decision\" value=\"continue\">Continue</button>"
      "<button type=\"submit\" name=\"decision\" value=\"decline\" formnovalidate>Decline</button>"
      "</form><p class=\"note\">Returns to " +
      http::html_escape(redirect_to) + "</p>";
  http::send_html(res, 200, page("Sign in with " + who, html));
}

// Receives the form from authorize. Continuing finds or creates the user and returns to the stored
// address with a code; declining returns there with an error. Both count as success inside run and
// end in the redirect at the bottom, while an unknown or expired flow gets an error page, as there
// is no stored address to use.
void Service::authorize_decision(const httplib::Request& req, httplib::Response& res) {
  std::string flow_id = req.get_param_value("flow");
  std::string decision = req.get_param_value("decision");
  std::string email = req.get_param_value("email");
  std::string name = req.get_param_value("name");
  // An id of another form would make the uuid cast in the query fail and show up as a database
  // error. Checked here, it is answered as an unknown sign-in instead. Lower case is enough, since
  // PostgreSQL writes uuids that way.
  static const std::regex uuid_shape(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  if (!std::regex_match(flow_id, uuid_shape))
    return http::send_html(res, 400, page("Sign-in failed", "<p>This sign-in is not known.</p>"));
  // The address matters only when continuing, so a declined form may hold anything in that field.
  if (decision == "continue" && !plausible_email(email))
    return http::send_html(res, 400, page("Sign-in failed", "<p>Enter an e-mail address.</p>"));

  auto location = run<std::string>([&](db::Connection& c) -> Result<std::string, AuthError> {
    // Only a flow that has not been decided yet, started within the last ten minutes.
    auto f = TRY_AS(
        c.exec("SELECT provider, redirect_to FROM auth.flow_states WHERE id = $1::uuid AND "
               "auth_code_hash "
               "IS NULL"
               " AND used_at IS NULL AND created_at > now() - interval '10 minutes' FOR UPDATE",
               {flow_id}),
        db_failure);
    if (f.rows.empty())
      return fail(
          AuthError{404, "flow_state_not_found", "This sign-in is not known or has expired."});
    std::string provider = *f.at(0, 0);
    std::string redirect_to = *f.at(0, 1);
    // Any value other than "continue" counts as declining. Setting used_at closes the flow, so
    // going back and pressing Continue afterwards is refused.
    if (decision != "continue") {
      auto spent =
          c.exec("UPDATE auth.flow_states SET used_at = now() WHERE id = $1::uuid", {flow_id});
      if (!spent) return fail(db_failure(spent.error()));
      return with_query(redirect_to, "error=access_denied&error_description=" +
                                         http::url_encode("The user declined the sign-in"));
    }
    nlohmann::json app_meta = {{"provider", provider}, {"providers", {provider}}};
    nlohmann::json user_meta = {
        {"email", email}, {"email_verified", true}, {"name", name}, {"full_name", name}};
    // The user has to exist before the code is issued, because issue_code writes the user's id
    // into the flow, and token() later takes the user from there.
    auto user_id = TRY(find_or_create_user(c, email, app_meta, user_meta, true));
    auto code = TRY(issue_code(c, flow_id, user_id));
    return with_query(redirect_to, "code=" + http::url_encode(code));
  });
  if (!location)
    return http::send_html(
        res, location.error().status,
        page("Sign-in failed", "<p>" + http::html_escape(location.error().message) + "</p>"));
  http::redirect(res, *location);
}

// POST /otp: e-mails a one-time sign-in link (to the local mailbox).
void Service::otp(const httplib::Request& req, httplib::Response& res) {
  // Parsing without exceptions gives a discarded value for broken JSON, which is not an object, so
  // the next line covers malformed text as well as arrays and plain values.
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return send_error(res, bad_json());
  auto email_field = text_field(body, "email");
  auto challenge_field = text_field(body, "code_challenge");
  auto method_field = text_field(body, "code_challenge_method");
  // Checks the three fields in order and reports the first one of a wrong type. The references
  // below read the results, so they must stay after this loop.
  for (const auto* f : {&email_field, &challenge_field, &method_field})
    if (!*f) return send_error(res, f->error());
  const std::string& email = *email_field;
  const std::string& challenge = *challenge_field;
  const std::string& method = *method_field;
  auto create_it = body.find("create_user");
  if (create_it != body.end() && !create_it->is_null() && !create_it->is_boolean())
    return send_error(res, validation("create_user must be true or false"));
  // Absent and null both mean true: a new address is signed up unless the client sends false.
  bool create = create_it == body.end() || create_it->is_null() || create_it->get<bool>();
  auto data_it = body.find("data");
  if (data_it != body.end() && !data_it->is_null() && !data_it->is_object())
    return send_error(res, validation("data must be an object"));
  // Becomes the user metadata if this request creates the user; for a known user it has no effect.
  nlohmann::json data =
      data_it != body.end() && data_it->is_object() ? *data_it : nlohmann::json::object();
  // The default goes through the same check below as an address sent by the client.
  std::string redirect_to =
      req.has_param("redirect_to") ? req.get_param_value("redirect_to") : "quibra://auth/callback";
  if (!plausible_email(email))
    return send_error(res, validation("Unable to validate email address: invalid format"));
  if (!is_allowed_redirect(redirect_to))
    return send_error(res, validation("redirect_to is not an allowed address"));
  // The challenge is optional here, but once given it needs a supported method: a challenge with
  // no method is refused, because the empty string is not one.
  if (!challenge.empty() && !supported_challenge_method(method))
    return send_error(res, validation("code_challenge_method must be s256 or plain"));

  // User, flow, link token and message are written on one connection within one run, so the mail
  // belongs to the same unit of work as the token it announces.
  auto sent = run<Unit>([&](db::Connection& c) -> Result<Unit, AuthError> {
    nlohmann::json app_meta = {{"provider", "email"}, {"providers", {"email"}}};
    auto user_id = TRY(find_or_create_user(c, email, app_meta, data, create));
    std::optional<std::string> flow_id;
    // Whether flow_id is set decides how the link ends: verify_link then answers with a code, and
    // verify_token refuses the hash. Left empty, it is stored as null and the link leads straight
    // to a session.
    if (!challenge.empty()) {
      auto f = TRY_AS(
          c.exec("INSERT INTO auth.flow_states (provider, code_challenge, code_challenge_method, "
                 "redirect_to, user_id)"
                 " VALUES ('email', $1, $2, $3, $4::uuid) RETURNING id::text",
                 {challenge, method, redirect_to, user_id}),
          db_failure);
      flow_id = *f.at(0, 0);
    }
    // The link carries the plain token and the table its hash; verify_link hashes what it receives
    // to find the row again.
    std::string token = tokens::random_token(24);
    std::string token_hash = tokens::sha256_hex(token);
    TRY_AS(c.exec("INSERT INTO auth.one_time_tokens (token_hash, user_id, token_type, redirect_to, "
                  "flow_state_id)"
                  " VALUES ($1, $2::uuid, 'magiclink', $3, $4::uuid)",
                  {token_hash, user_id, redirect_to, flow_id}),
           db_failure);
    std::string link = settings_.public_url + "/auth/v1/verify?token=" + token +
                       "&type=magiclink&redirect_to=" + http::url_encode(redirect_to);
    // The message also holds the token hash by itself, the form in which verify_token expects it.
    // The minutes are rounded down: 3600 seconds reads as 60, 90 seconds as 1.
    mailbox::Message m{
        email,
        "Your Quibra sign-in link",
        "<h2>Sign in to Quibra</h2><p>Follow this link to sign in:</p><p><a href=\"" +
            http::html_escape(link) + "\">Sign in</a></p><p>The link expires in " +
            std::to_string(settings_.otp_expiry_seconds / 60) + " minutes.</p>",
        link,
        token_hash,
        "magiclink",
        redirect_to};
    TRY_AS(mailbox::deliver(c, m), db_failure);
    return Unit{};
  });
  if (!sent) return send_error(res, sent.error());
  // The answer is the same empty object whether the user was found or created.
  http::send_json(res, 200, nlohmann::json::object());
}

// GET /verify: the link from the mail. Answers with a redirect either way.
void Service::verify_link(const httplib::Request& req, httplib::Response& res) {
  std::string token_hash = tokens::sha256_hex(req.get_param_value("token"));
  std::string fallback = req.get_param_value("redirect_to");

  struct Outcome {
    std::string location;
    bool ok = false;
  };
  auto outcome = run<Outcome>([&](db::Connection& c) -> Result<Outcome, AuthError> {
    auto t = TRY(spend_one_time_token(c, token_hash));
    // The token is unknown, used or too old. A known one still has its stored address, which is
    // preferred, so the app that asked for the link learns that it failed. The address from the
    // query serves only for an unknown token. Either one must pass the redirect check, and if it
    // does not, an error page is shown.
    if (t.rows.empty()) {
      auto known =
          TRY_AS(c.exec("SELECT redirect_to FROM auth.one_time_tokens WHERE token_hash = $1",
                        {token_hash}),
                 db_failure);
      std::string target = known.rows.empty() ? fallback : *known.at(0, 0);
      if (!is_allowed_redirect(target))
        return fail(AuthError{403, "otp_expired", "Email link is invalid or has expired"});
      return Outcome{
          with_query(target, "error=access_denied&error_code=otp_expired&error_description=" +
                                 http::url_encode("Email link is invalid or has expired")),
          false};
    }
    std::string user_id = *t.at(0, 0);
    std::string redirect_to = *t.at(0, 1);
    // coalesce keeps the time of the first confirmation when the user follows later links.
    TRY_AS(c.exec("UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now())"
                  " WHERE id = $1::uuid",
                  {user_id}),
           db_failure);
    // The link was asked for with a code challenge, so only a code goes into the redirect. The app
    // must send it to token() with its verifier to get a session.
    if (t.at(0, 2)) {
      auto code = TRY(issue_code(c, *t.at(0, 2), user_id));
      return Outcome{with_query(redirect_to, "code=" + http::url_encode(code)), true};
    }
    // Without PKCE the session itself travels in the fragment, never in a query or log.
    auto session = TRY(issue_session(c, user_id, "otp"));
    const auto& s = session;
    std::string fragment = "access_token=" + s["access_token"].get<std::string>() +
                           "&expires_at=" + std::to_string(s["expires_at"].get<std::int64_t>()) +
                           "&expires_in=" + std::to_string(s["expires_in"].get<std::int64_t>()) +
                           "&refresh_token=" + s["refresh_token"].get<std::string>() +
                           "&token_type=bearer&type=magiclink";
    // A fragment already in the address is cut off first, as a URL can have only one: "page#top"
    // becomes "page#access_token=...". Without a "#", find gives npos and the whole address is
    // kept.
    return Outcome{redirect_to.substr(0, redirect_to.find('#')) + "#" + fragment, true};
  });
  if (!outcome)
    return http::send_html(
        res, outcome.error().status,
        page("Sign-in link", "<p>" + http::html_escape(outcome.error().message) + "</p>"));
  http::redirect(res, outcome->location);
}

// POST /verify: checks a token hash from a mail and answers with a session.
void Service::verify_token(const httplib::Request& req, httplib::Response& res) {
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return send_error(res, bad_json());
  auto hash_field = text_field(body, "token_hash");
  if (!hash_field) return send_error(res, hash_field.error());
  auto type_field = text_field(body, "type");
  if (!type_field) return send_error(res, type_field.error());
  const std::string& token_hash = *hash_field;
  const std::string& type = *type_field;
  if (token_hash.empty() || type.empty())
    return send_error(res, validation("token_hash and type are required"));
  // The three names are accepted alike and lead to the same lookup by hash.
  if (type != "magiclink" && type != "email" && type != "signup")
    return send_error(
        res, validation("Verify requires a verification type of magiclink, email or signup"));
  auto session = run<nlohmann::json>([&](db::Connection& c) -> Result<nlohmann::json, AuthError> {
    // A link asked for with a code challenge signs in only through its redirect, whose
    // code needs the verifier; the token hash alone must not be enough. It stays unspent.
    auto bound = TRY_AS(c.exec("SELECT 1 FROM auth.one_time_tokens WHERE token_hash = $1 AND "
                               "flow_state_id IS NOT NULL",
                               {token_hash}),
                        db_failure);
    if (!bound.rows.empty())
      return fail(AuthError{403, "flow_state_required",
                            "This link belongs to a PKCE sign-in: open it to finish the sign-in"});
    // Spending the token and opening the session share this run, and the empty result stands for a
    // token that is unknown, used or too old, which the client is not told apart.
    auto t = TRY(spend_one_time_token(c, token_hash));
    if (t.rows.empty())
      return fail(AuthError{403, "otp_expired", "Email link is invalid or has expired"});
    return issue_session(c, *t.at(0, 0), "otp");
  });
  if (!session) return send_error(res, session.error());
  http::send_json(res, 200, *session);
}

// Trades a code or a refresh token for a session. The grant type comes from the query string and
// the other values from the JSON body.
void Service::token(const httplib::Request& req, httplib::Response& res) {
  std::string grant = req.get_param_value("grant_type");
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return send_error(res, bad_json());

  if (grant == "pkce") {
    auto code_field = text_field(body, "auth_code");
    if (!code_field) return send_error(res, code_field.error());
    auto verifier_field = text_field(body, "code_verifier");
    if (!verifier_field) return send_error(res, verifier_field.error());
    const std::string& code = *code_field;
    const std::string& verifier = *verifier_field;
    if (code.empty() || verifier.empty())
      return send_error(
          res, validation("invalid request: both auth code and code verifier should be non-empty"));
    struct Spent {
      std::string challenge, method, user_id, provider;
      bool fresh = false;
    };
    // The code is spent in its own transaction, so a refused attempt uses it up too.
    auto spent = run<Spent>([&](db::Connection& c) -> Result<Spent, AuthError> {
      // Matches a code only while it is unused, so a second attempt finds nothing and gets a 404.
      // The age is returned as a column and not made a condition, which lets an old code be spent
      // and reported as expired, apart from an unknown one.
      auto f =
          TRY_AS(c.exec("UPDATE auth.flow_states SET used_at = now() WHERE auth_code_hash = $1 AND "
                        "used_at IS "
                        "NULL"
                        " RETURNING code_challenge, code_challenge_method, user_id::text, provider,"
                        " code_issued_at > now() - make_interval(secs => $2::int)",
                        {tokens::sha256_hex(code), std::to_string(settings_.code_expiry_seconds)}),
                 db_failure);
      if (f.rows.empty())
        return fail(AuthError{404, "flow_state_not_found",
                              "invalid flow state, no valid flow state found"});
      // PostgreSQL sends a boolean as the text "t" or "f". The user id is set whenever the code
      // hash is, since issue_code writes both together.
      return Spent{*f.at(0, 0), *f.at(0, 1), *f.at(0, 2), *f.at(0, 3), *f.at(0, 4) == "t"};
    });
    if (!spent) return send_error(res, spent.error());
    // This check and the next come after the code has been spent. Moving them into the run above
    // as errors would take away the rule that a refused attempt uses the code up.
    if (!spent->fresh)
      return send_error(
          res, AuthError{400, "flow_state_expired", "invalid flow state, flow state has expired"});
    if (!tokens::pkce_matches(verifier, spent->challenge, spent->method))
      return send_error(res,
                        AuthError{400, "bad_code_verifier",
                                  "code challenge does not match previously saved code verifier"});
    // A second run, so if it fails the code is already gone and the sign-in has to start over.
    // Flows begun by otp carry the provider "email", which sets the method noted in the claims.
    auto session = run<nlohmann::json>([&](db::Connection& c) {
      return issue_session(c, spent->user_id, spent->provider == "email" ? "otp" : "oauth");
    });
    if (!session) return send_error(res, session.error());
    return http::send_json(res, 200, *session);
  }

  if (grant == "refresh_token") {
    auto refresh_field = text_field(body, "refresh_token");
    if (!refresh_field) return send_error(res, refresh_field.error());
    const std::string& refresh = *refresh_field;
    if (refresh.empty()) return send_error(res, validation("refresh_token is required"));
    // A reused token is refused, and what was issued after it is revoked in the same
    // (committed) transaction: whoever holds the newer tokens must sign in again.
    struct Refreshed {
      // Empty means the token had been revoked before. It is a successful result and not an error,
      // because the revocation done in the same run has to be committed.
      std::optional<nlohmann::json> session;
    };
    auto refreshed = run<Refreshed>([&](db::Connection& c) -> Result<Refreshed, AuthError> {
      std::string hash = tokens::sha256_hex(refresh);
      // Revoking the old token and checking that its session is still open is one statement, so a
      // token can be exchanged once. Clients must not refresh twice in parallel with one token:
      // the slower request finds it revoked and is treated as a reuse, which also revokes the
      // token the faster one received.
      auto r = TRY_AS(
          c.exec("UPDATE auth.refresh_tokens r SET revoked_at = now() FROM auth.sessions s"
                 " WHERE r.token_hash = $1 AND r.revoked_at IS NULL AND s.id = r.session_id AND "
                 "s.ended_at IS NULL"
                 " RETURNING s.id::text, s.user_id::text",
                 {hash}),
          db_failure);
      // Either the token was revoked earlier, or it is unknown or its session has ended. Only the
      // first case goes on to revoke what followed.
      if (r.rows.empty()) {
        auto known = TRY_AS(c.exec("SELECT 1 FROM auth.refresh_tokens WHERE token_hash = $1 AND "
                                   "revoked_at IS NOT NULL",
                                   {hash}),
                            db_failure);
        if (known.rows.empty())
          return fail(AuthError{400, "refresh_token_not_found",
                                "Invalid Refresh Token: Refresh Token Not Found"});
        // Follows parent_hash down the chain. If A was replaced by B and B by C, sending A again
        // finds B, then C, and revokes those still valid. UNION drops rows already found, so the
        // recursion stops once nothing new turns up.
        auto revoked = c.exec(
            "WITH RECURSIVE later AS ("
            "  SELECT token_hash FROM auth.refresh_tokens WHERE parent_hash = $1"
            "  UNION SELECT t.token_hash FROM auth.refresh_tokens t JOIN later l ON t.parent_hash "
            "= l.token_hash)"
            " UPDATE auth.refresh_tokens SET revoked_at = now()"
            " WHERE revoked_at IS NULL AND token_hash IN (SELECT token_hash FROM later)",
            {hash});
        if (!revoked) return fail(db_failure(revoked.error()));
        return Refreshed{};
      }
      // Passing the session id keeps the session and its sign-in time, and passing the old token's
      // hash as parent adds the link that the reuse query follows.
      auto session = TRY(issue_session(c, *r.at(0, 1), "token_refresh", *r.at(0, 0), hash));
      return Refreshed{std::move(session)};
    });
    if (!refreshed) return send_error(res, refreshed.error());
    if (!refreshed->session)
      return send_error(
          res, AuthError{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"});
    return http::send_json(res, 200, *refreshed->session);
  }

  // Also reached when grant_type is missing, since it then reads as empty.
  send_error(res, AuthError{400, "unsupported_grant_type", "unsupported_grant_type"});
}

// Goes further than identify, which looks only at the token: the session named in it must still be
// open in the database. This is how a logout takes effect here before the access token expires.
Result<Service::SignedIn, AuthError> Service::current_session(const httplib::Request& req) {
  auto caller = identify(req, settings_);
  if (!caller) {
    // Expiry gets its own wording, so a client can tell that a refresh may help; other failures
    // use the general description.
    std::string why = caller.error() == tokens::JwtError::expired
                          ? "invalid JWT: unable to parse or verify signature, token has invalid "
                            "claims: token is expired"
                          : tokens::describe(caller.error());
    return fail(AuthError{403, "bad_jwt", why});
  }
  // A request without a bearer token, or with the publishable key as bearer, is identified as
  // anonymous and not as an error, so it has to be turned away here.
  if (!caller->signed_in())
    return fail(AuthError{401, "no_authorization", "This endpoint requires a valid Bearer token"});
  std::string user_id = caller->user_id;
  std::string session_id = caller->session_id;
  auto alive = run<bool>([&](db::Connection& c) -> Result<bool, AuthError> {
    // The ids are compared as text, so a session_id claim that is empty or not a uuid simply
    // matches no row; casting it to uuid would raise a database error.
    auto s = TRY_AS(c.exec("SELECT 1 FROM auth.sessions WHERE id::text = $1 AND user_id::text = $2 "
                           "AND ended_at IS "
                           "NULL",
                           {session_id, user_id}),
                    db_failure);
    return !s.rows.empty();
  });
  if (!alive) return fail(alive.error());
  if (!*alive)
    return fail(
        AuthError{403, "session_not_found", "Session from session_id claim in JWT does not exist"});
  return SignedIn{user_id, session_id};
}

void Service::user(const httplib::Request& req, httplib::Response& res) {
  auto who = current_session(req);
  if (!who) return send_error(res, who.error());
  auto user = run<std::string>([&](db::Connection& c) -> Result<std::string, AuthError> {
    // The session was found a moment ago in a separate run, so the user can be gone by now; hence
    // the check for an empty result.
    auto u = TRY_AS(c.exec(kUserJson, {who->user_id}), db_failure);
    if (u.rows.empty())
      return fail(AuthError{404, "user_not_found", "User from sub claim in JWT does not exist"});
    return *u.at(0, 0);
  });
  if (!user) return send_error(res, user.error());
  // The text from the database is already the JSON to send, so it goes out without being parsed
  // and written again.
  res.status = 200;
  res.set_content(*user, "application/json; charset=utf-8");
}

// Without a scope all of the user's sessions end. The scope is checked before the session, so a
// wrong name is reported even to a caller who is not signed in.
void Service::logout(const httplib::Request& req, httplib::Response& res) {
  std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
  if (scope != "global" && scope != "local" && scope != "others")
    return send_error(res, validation("Unsupported logout scope " + scope));
  auto who = current_session(req);
  if (!who) return send_error(res, who.error());
  // Which sessions end: all of the user's, only this one, or all but this one.
  std::vector<db::Value> params{who->user_id};
  std::string which;
  // The second parameter is added only together with the condition that uses $2, because
  // PostgreSQL refuses a statement given more parameters than it has. The appended text is one of
  // two fixed strings; the id itself travels as a parameter.
  if (scope != "global") {
    which = scope == "local" ? " AND id::text = $2" : " AND id::text <> $2";
    params.push_back(who->session_id);
  }
  auto ended = run<Unit>([&](db::Connection& c) -> Result<Unit, AuthError> {
    // One statement ends the sessions and revokes their refresh tokens, taking the ids from the
    // rows the first part returns, so exactly the sessions ended here lose their tokens. With
    // "others" and no other session open, nothing changes and the call still succeeds.
    auto r = c.exec(
        "WITH ended AS (UPDATE auth.sessions SET ended_at = now()"
        " WHERE user_id::text = $1 AND ended_at IS NULL" +
            which +
            " RETURNING id)"
            " UPDATE auth.refresh_tokens SET revoked_at = now() WHERE revoked_at IS NULL"
            " AND session_id IN (SELECT id FROM ended)",
        params);
    if (!r) return fail(db_failure(r.error()));
    return Unit{};
  });
  if (!ended) return send_error(res, ended.error());
  res.status = 204;
}

}  // namespace quibra::auth
