/*
 * Splits a multipart body into its parts by searching for the boundary, after form_boundary has
 * taken that boundary from the Content-Type header. The same parameter parser serves that header
 * and the Content-Disposition of each part. read_form moves one position from delimiter to
 * delimiter and returns at the closing one; the first framing error discards the parts found so
 * far. Part contents point into the body, so the body must outlive them.
 */
#include "http/form.hpp"

#include <algorithm>
#include <cctype>

namespace quibra::http {
namespace {

constexpr std::string_view kCrlf = "\r\n";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Compares without regard to case, as header names and parameter names require.
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// `value; name=token; name="quoted \" string"` as the leading value and its parameters.
struct Parameters {
  // This and the parameter names are views into the header; the parameter values are owned strings
  // because unescaping can change them.
  std::string_view value;
  std::vector<std::pair<std::string_view, std::string>> params;

  // The first match wins when a name is repeated.
  const std::string* get(std::string_view name) const {
    for (const auto& [k, v] : params)
      if (same_word(k, name)) return &v;
    return nullptr;
  }
};

// For `form-data; name="a;b"` the value is form-data and i stops at the first semicolon. The key
// is then name, the quoted loop collects a;b, and the search for the next semicolon starts at the
// closing quote, so the one inside does not split the value.
Parameters parameters_of(std::string_view header) {
  Parameters out;
  std::size_t i = header.find(';');
  out.value = trim(header.substr(0, i));
  while (i != std::string_view::npos && i < header.size()) {
    ++i;
    std::size_t eq = header.find('=', i);
    std::size_t semi = header.find(';', i);
    // A piece without an equals sign is skipped; with no semicolon left, i becomes npos and the
    // loop ends.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      i = semi;
      continue;
    }
    std::string_view key = trim(header.substr(i, eq - i));
    std::size_t at = eq + 1;
    while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
    std::string value;
    if (at < header.size() && header[at] == '"') {
      for (++at; at < header.size() && header[at] != '"'; ++at) {
        // A backslash is dropped and the character after it kept, so \" does not end the string.
        if (header[at] == '\\' && at + 1 < header.size()) ++at;
        value += header[at];
      }
      i = header.find(';', at);
    } else {
      i = header.find(';', at);
      value = std::string(trim(header.substr(at, i == std::string_view::npos ? i : i - at)));
    }
    out.params.emplace_back(key, std::move(value));
  }
  return out;
}

}  // namespace

std::string form_boundary(std::string_view content_type) {
  Parameters p = parameters_of(content_type);
  if (!same_word(p.value, "multipart/form-data")) return {};
  const std::string* b = p.get("boundary");
  // Multipart boundaries are limited to 70 characters and may not end in a space.
  if (!b || b->empty() || b->size() > 70 || b->back() == ' ') return {};
  if (b->find_first_of("\r\n") != std::string::npos) return {};
  return *b;
}

Result<std::vector<FormPart>, std::string> read_form(std::string_view boundary,
                                                     std::string_view body) {
  if (boundary.empty()) return fail(std::string("the form names no boundary"));
  const std::string delimiter = "--" + std::string(boundary);
  // The line break before a delimiter belongs to the delimiter, not to the content ahead of it.
  const std::string between = std::string(kCrlf) + delimiter;
  std::size_t pos;
  // The first delimiter may open the body with no line break before it.
  if (body.substr(0, delimiter.size()) == delimiter) {
    pos = 0;
  } else if ((pos = body.find(between)) != std::string_view::npos) {
    pos += kCrlf.size();  // after a preamble
  } else {
    return fail(std::string("the form has no opening delimiter"));
  }

  std::vector<FormPart> parts;
  for (;;) {
    // On each pass pos stands at the first dash of a delimiter. As the whole delimiter was
    // matched, pos stays within the body and substr cannot throw.
    pos += delimiter.size();
    if (body.substr(pos, 2) == "--") return parts;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    // Only spaces or tabs may follow before the line break, so with boundary X a line starting
    // --Xy fails.
    if (body.substr(pos, 2) != kCrlf) return fail(std::string("a delimiter runs on"));
    pos += kCrlf.size();

    // Headers end at an empty line; a part may have none before it.
    std::size_t head_end = body.substr(pos, 2) == kCrlf ? pos : body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) return fail(std::string("a part's headers never end"));
    std::string_view head = body.substr(pos, head_end - pos);
    // Skips the lone line break of a part without headers, or the four characters that end a
    // header block.
    std::size_t start = head_end + (head_end == pos ? 2 : 4);
    std::size_t end = body.find(between, start);
    // The last part also needs a delimiter after it, so a truncated upload fails instead of giving
    // a shortened part.
    if (end == std::string_view::npos) return fail(std::string("the form is cut short"));

    FormPart part;
    bool form_data = false;
    while (!head.empty()) {
      std::size_t eol = head.find(kCrlf);
      std::string_view line = head.substr(0, eol);
      // The last header line has no line break left in head, so head becomes empty and the loop
      // ends.
      head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return fail(std::string("a part header has no name"));
      std::string_view name = trim(line.substr(0, colon));
      std::string_view value = trim(line.substr(colon + 1));
      if (same_word(name, "Content-Disposition")) {
        Parameters p = parameters_of(value);
        form_data = same_word(p.value, "form-data");
        if (const std::string* n = p.get("name")) part.name = *n;
        if (const std::string* f = p.get("filename")) part.filename = *f;
      } else if (same_word(name, "Content-Type")) {
        part.content_type = std::string(value);
      }
    }
    // A part without headers gets this far and is refused here.
    if (!form_data || part.name.empty()) return fail(std::string("a part is not named form data"));
    part.content = body.substr(start, end - start);
    parts.push_back(std::move(part));
    // Steps over the line break to the dashes, as the top of the loop expects: with boundary X and
    // end at 40, pos becomes 42 and then 45.
    pos = end + kCrlf.size();
  }
}

}  // namespace quibra::http
