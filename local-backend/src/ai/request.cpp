/*
 * Checks the multipart form of a voice request and turns it into a Request, and turns the items
 * read from speech back into JSON for the answer. parse_request looks up each part by name, passes
 * the list fields through array_part and stops at the first refusal. A missing optional field
 * falls back to a default, while a malformed list, or a wallet, category or currency without its
 * identifying text, refuses the whole request. The audio stays a view into the received body, so
 * that body has to outlive the Request.
 */
#include "ai/request.hpp"

#include <algorithm>
#include <cctype>

#include "http/http.hpp"

namespace quibra::ai {
namespace {

using nlohmann::json;

// Cuts the parameters off at the first semicolon, trims and lowercases: "Audio/WebM; codecs=opus"
// becomes "audio/webm". Without a semicolon, find gives npos and substr keeps the whole text.
std::string base_type(const std::string& content_type) {
  std::string t = content_type.substr(0, content_type.find(';'));
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(t.begin());
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

// Null, numbers and objects read as an empty string instead of throwing. Callers pair it with
// e.value(key, json()), so an absent key and a value of the wrong kind end up the same.
std::string text_of(const json& v) {
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Null means the part was not sent. The pointer leads into the map and is valid only while the map
// lives.
const Part* find(const std::multimap<std::string, Part>& parts, const std::string& name) {
  auto it = parts.find(name);
  return it == parts.end() ? nullptr : &it->second;
}

// A JSON part that must be an array of objects; absent parts read as empty.
Result<json, std::string> array_part(const std::multimap<std::string, Part>& parts,
                                     const std::string& name, bool of_objects) {
  const Part* p = find(parts, name);
  if (!p) return json::array();
  // Checked before parsing: copying a deeply nested value recurses once per level.
  if (http::nested_deeper_than(p->content, http::kMaxJsonDepth))
    return fail("The " + name + " field nests too deeply");
  // The last argument turns parse exceptions off: broken text comes back as a discarded value,
  // tested on the next line.
  json v = json::parse(p->content, nullptr, false);
  if (v.is_discarded()) return fail("The " + name + " field is not valid JSON");
  if (!v.is_array()) return fail("The " + name + " field must be a JSON array");
  // Callers that ask for objects can then use contains() and value() on each entry unchecked;
  // value() throws on anything but an object. The hints and mappings pass false because they
  // accept plain strings.
  if (of_objects)
    for (const auto& e : v)
      if (!e.is_object()) return fail("Every entry of " + name + " must be an object");
  return v;
}

// Correction mappings are kept by the backend in whatever shape it was given; the
// usual ones are a pair object, a two-element array, or "wrong -> right" text.
std::optional<Replacement> replacement_of(const json& e) {
  if (e.is_object()) {
    // The first pair whose two keys both hold strings wins. An entry with a numeric "to" but a
    // usable "wrong" and "correct" is still read by the later pair.
    for (auto [from, to] : {std::pair{"from", "to"},
                            {"pattern", "replacement"},
                            {"wrong", "correct"},
                            {"original", "corrected"},
                            {"heard", "meant"},
                            {"source", "target"}}) {
      if (e.contains(from) && e.contains(to) && e[from].is_string() && e[to].is_string())
        return Replacement{e[from].get<std::string>(), e[to].get<std::string>()};
    }
    return std::nullopt;
  }
  if (e.is_array() && e.size() == 2 && e[0].is_string() && e[1].is_string())
    return Replacement{e[0].get<std::string>(), e[1].get<std::string>()};
  if (e.is_string()) {
    std::string s = e.get<std::string>();
    // Splits at the first place the arrow occurs: "tacko -> taco" gives from "tacko" and to
    // "taco". "=>" is looked for before "->", so it decides when a text holds both.
    for (std::string arrow : {"=>", "->", "→"}) {
      auto at = s.find(arrow);
      if (at == std::string::npos) continue;
      // A side made only of blanks becomes empty: the first erase removes it all, and npos + 1
      // wraps to 0 in the second. "-> taco" therefore has an empty from, which parse_request
      // drops.
      auto trim = [](std::string x) {
        x.erase(0, x.find_first_not_of(" \t"));
        x.erase(x.find_last_not_of(" \t") + 1);
        return x;
      };
      return Replacement{trim(s.substr(0, at)), trim(s.substr(at + arrow.size()))};
    }
  }
  return std::nullopt;
}

Item item_of(const json& e) {
  Item it;
  if (e.contains("amount")) {
    const json& a = e["amount"];
    if (a.is_number()) it.amount = a.get<double>();
    // strtod takes the leading number and ignores the rest: "12.50 MAD" gives 12.5, and text that
    // starts with no number gives 0.
    if (a.is_string()) it.amount = std::strtod(a.get<std::string>().c_str(), nullptr);
  }
  it.currency = text_of(e.value("currency", json()));
  it.item = text_of(e.value("item", json()));
  it.category = text_of(e.value("category", json()));
  it.wallet = text_of(e.value("wallet", json()));
  it.merchant = text_of(e.value("merchant", json()));
  it.note = text_of(e.value("note", json()));
  it.date = text_of(e.value("date", json()));
  it.is_recurring =
      e.value("is_recurring", json(false)).is_boolean() && e["is_recurring"].get<bool>();
  it.frequency = text_of(e.value("frequency", json()));
  it.is_debt = e.value("is_debt", json(false)).is_boolean() && e["is_debt"].get<bool>();
  it.due_date = text_of(e.value("due_date", json()));
  std::string direction = text_of(e.value("direction", json()));
  // Any other text leaves the default "unspecified" in place, so only the three known values reach
  // to_json.
  if (direction == "owed_by_me" || direction == "owed_to_me") it.direction = direction;
  // An item is never both: a debt loses its recurring mark, and to_json then sends no frequency
  // for it.
  if (it.is_debt) it.is_recurring = false;
  return it;
}

}  // namespace

bool is_supported_audio_type(const std::string& content_type) {
  static const char* const kTypes[] = {"audio/webm", "video/webm",     "audio/ogg",   "audio/opus",
                                       "audio/mp4",  "audio/m4a",      "audio/x-m4a", "audio/aac",
                                       "audio/mpeg", "audio/mp3",      "audio/wav",   "audio/x-wav",
                                       "audio/wave", "audio/vnd.wave", "video/mp4"};
  // The table is compared exactly, so its entries must stay lowercase and without parameters, the
  // form base_type produces.
  std::string t = base_type(content_type);
  return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

Result<Request, Refusal> parse_request(const std::multimap<std::string, Part>& parts) {
  auto bad_form = [](std::string message) { return fail(Refusal{"bad_form", std::move(message)}); };
  Request r;
  const Part* audio = find(parts, "audio");
  if (!audio || audio->content.empty()) return fail(Refusal{"no_audio", "No audio file was sent"});
  // An unnamed type is what some recorders produce; the decoder finds the format itself.
  if (!audio->content_type.empty() &&
      base_type(audio->content_type) != "application/octet-stream" &&
      !is_supported_audio_type(audio->content_type))
    return fail(
        Refusal{"unsupported_audio", "Unsupported audio type: " + base_type(audio->content_type)});
  // Copies the view and the two names, not the recording's bytes.
  r.audio = *audio;
  if (const Part* p = find(parts, "provider")) r.provider = std::string(p->content);

  auto wallets = array_part(parts, "wallets", true);
  if (!wallets) return bad_form(wallets.error());
  for (const auto& w : *wallets) {
    if (!w.contains("name") || !w["name"].is_string()) return bad_form("Every wallet needs a name");
    r.wallets.push_back(
        Wallet{w["name"].get<std::string>(), text_of(w.value("description", json()))});
  }

  auto categories = array_part(parts, "categories", true);
  if (!categories) return bad_form(categories.error());
  for (const auto& c : *categories) {
    if (!c.contains("id") || !c["id"].is_string()) return bad_form("Every category needs an id");
    Category cat{c["id"].get<std::string>(), {}, text_of(c.value("description", json()))};
    // Only the first key other than "en" sets ui_locale, since the test needs it to be "en" still:
    // names of {"en": "Food", "fr": "Courses"} make it "fr", and later categories leave it so.
    if (c.contains("names") && c["names"].is_object())
      for (const auto& [locale, name] : c["names"].items()) {
        // The app sends its own language beside "en"; object order is not kept, so the
        // other key is the one that tells.
        if (locale != "en" && r.ui_locale == "en" && !locale.empty()) r.ui_locale = locale;
        // A name spelled the same in two languages is kept once.
        if (name.is_string() && std::find(cat.names.begin(), cat.names.end(),
                                          name.get<std::string>()) == cat.names.end())
          cat.names.push_back(name.get<std::string>());
      }
    if (c.contains("name") && c["name"].is_string())
      cat.names.push_back(c["name"].get<std::string>());
    r.categories.push_back(std::move(cat));
  }

  auto currencies = array_part(parts, "currencies", true);
  if (!currencies) return bad_form(currencies.error());
  for (const auto& c : *currencies) {
    if (!c.contains("code") || !c["code"].is_string())
      return bad_form("Every currency needs a code");
    Currency cur{c["code"].get<std::string>(),
                 text_of(c.value("symbol", json())),
                 text_of(c.value("display_name", json())),
                 {}};
    if (c.contains("spoken_forms") && c["spoken_forms"].is_array())
      for (const auto& f : c["spoken_forms"])
        if (f.is_string()) cur.spoken_forms.push_back(f.get<std::string>());
    r.currencies.push_back(std::move(cur));
  }

  // Hints and mappings are lenient: an entry of the wrong kind is skipped, where a bad wallet,
  // category or currency refuses the form.
  auto hints = array_part(parts, "dictionaryHints", false);
  if (!hints) return bad_form(hints.error());
  for (const auto& h : *hints)
    if (h.is_string()) r.dictionary_hints.push_back(h.get<std::string>());

  auto mappings = array_part(parts, "correctionMappings", false);
  if (!mappings) return bad_form(mappings.error());
  for (const auto& m : *mappings)
    if (auto rep = replacement_of(m); rep && !rep->from.empty()) r.corrections.push_back(*rep);

  // "auto" and an absent part both leave the language empty, the sign for the hearing step to fill
  // in what it detected.
  if (const Part* p = find(parts, "language"))
    r.language = p->content == "auto" ? "" : std::string(p->content);

  const Part* original = find(parts, "originalTranscript");
  const Part* current = find(parts, "currentExpenses");
  // Either part alone makes this a correction. With only originalTranscript, array_part returns an
  // empty list and the correction starts from no items.
  if (original || current) {
    r.is_correction = true;
    if (original) r.original_transcript = std::string(original->content);
    auto items = array_part(parts, "currentExpenses", true);
    if (!items) return bad_form(items.error());
    for (const auto& e : *items) r.current_items.push_back(item_of(e));
  }
  return r;
}

// Fields with nothing to say are left out rather than sent as null: the client reads an
// absent field as "not detected".
nlohmann::json to_json(const Item& it) {
  // These seven are sent even when empty, so the client can count on them; the fields below appear
  // only when they have something to say.
  json out = {{"amount", it.amount},  {"currency", it.currency},
              {"item", it.item},      {"category", it.category},
              {"date", it.date},      {"is_recurring", it.is_recurring},
              {"is_debt", it.is_debt}};
  if (!it.wallet.empty()) out["wallet"] = it.wallet;
  if (!it.merchant.empty()) out["merchant"] = it.merchant;
  if (!it.note.empty()) out["note"] = it.note;
  // A recurring item with no stated frequency goes out as "monthly"; one that is not recurring
  // carries no frequency, even if the field was filled.
  if (it.is_recurring) out["frequency"] = it.frequency.empty() ? "monthly" : it.frequency;
  if (!it.due_date.empty()) out["due_date"] = it.due_date;
  if (it.is_debt) out["direction"] = it.direction;
  return out;
}

}  // namespace quibra::ai
