#pragma once
// multipart/form-data read in place: the parts are views into the body as received, so a
// recording of several megabytes is neither copied nor scanned byte by byte.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::http {

struct FormPart {
  std::string name;
  std::string filename;      // empty when the part names none
  std::string content_type;  // as sent, parameters included; empty when absent
  std::string_view content;  // into the body given to read_form
};

// The boundary a multipart Content-Type names; empty when it names none or an invalid one.
std::string form_boundary(std::string_view content_type);

// The body's parts in the order sent; fails on a body that does not follow the form's
// framing (no opening or closing delimiter, a part without headers' end or a name).
Result<std::vector<FormPart>, std::string> read_form(std::string_view boundary,
                                                     std::string_view body);

}  // namespace quibra::http
