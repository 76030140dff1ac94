// Forms read in place: parts framed as browsers and the library's client send them, and
// bodies whose framing is broken refused rather than guessed at.
#include "http/form.hpp"

#include <gtest/gtest.h>

#include <string>

using quibra::http::form_boundary;
using quibra::http::read_form;

namespace {

// An empty string is the single answer for a wrong type, a missing boundary and an unusable one,
// so callers have one value to test.
TEST(Form, BoundaryComesFromAFormContentTypeOnly) {
  struct {
    const char* type;
    const char* boundary;
  } cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryA1b2", "----WebKitFormBoundaryA1b2"},
      {"Multipart/Form-Data;BOUNDARY=\"quoted; with space\"", "quoted; with space"},
      {"multipart/form-data; charset=utf-8; boundary=x", "x"},
      {"multipart/form-data", ""},
      {"multipart/form-data; boundary=", ""},
      {"multipart/mixed; boundary=x", ""},
      {"application/json", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(form_boundary(c.type), c.boundary);
  }
  // One character beyond the 70 that the multipart standard allows in a boundary.
  EXPECT_EQ(form_boundary("multipart/form-data; boundary=" + std::string(71, 'b')), "");
}

TEST(Form, PartsAreReadAsSentWithTheirNamesFilesAndTypes) {
  // Audio bytes that look like the framing: CRLF, dashes, a near-boundary, a NUL, the
  // boundary not after a line break.
  const std::string audio = std::string("RIFF\r\n--boundar\r\n-\0\r\n\r\n", 23) + "x--boundary";
  // Three parts with harmless variations: text before the first delimiter and after the last,
  // blanks trailing a delimiter, and header names in mixed case. The line break before a delimiter
  // belongs to the delimiter, which is why "fr" ends without one and the last part is empty.
  const std::string body =
      "preamble to skip\r\n"
      "--boundary\r\n"
      "Content-Disposition: form-data; name=\"audio\"; filename=\"voice-expense.m4a\"\r\n"
      "content-type: audio/wav\r\n\r\n" +
      audio +
      "\r\n--boundary  \r\n"
      "content-disposition: form-data; name=\"language\"\r\n\r\n"
      "fr\r\n"
      "--boundary\r\n"
      "Content-Disposition: form-data; name=\"a \\\"quoted\\\"; name\"\r\n\r\n"
      "\r\n"
      "--boundary--\r\nepilogue";
  auto parts = read_form("boundary", body);
  ASSERT_TRUE(parts) << parts.error();
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].name, "audio");
  EXPECT_EQ((*parts)[0].filename, "voice-expense.m4a");
  EXPECT_EQ((*parts)[0].content_type, "audio/wav");
  EXPECT_EQ((*parts)[0].content, audio);
  // The content points into body, so body must stay alive and unchanged for as long as the parts
  // are used.
  EXPECT_EQ((*parts)[0].content.data(), body.data() + body.find("RIFF")) << "a view, not a copy";
  EXPECT_EQ((*parts)[1].name, "language");
  EXPECT_EQ((*parts)[1].content, "fr");
  EXPECT_EQ((*parts)[1].content_type, "");
  // Inside quotes a semicolon does not end the name, and each backslash before a quote is removed.
  EXPECT_EQ((*parts)[2].name, "a \"quoted\"; name");
  EXPECT_EQ((*parts)[2].content, "");
}

TEST(Form, BrokenFramingIsRefused) {
  // A complete opening delimiter and header block, to which the cases add their damage. The first
  // five characters are the delimiter line, so head.substr(5) keeps only the headers and lets
  // "--bb" stand in front.
  const std::string head = "--b\r\nContent-Disposition: form-data; name=\"audio\"\r\n\r\n";
  struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"no opening delimiter", "Content-Disposition: form-data; name=\"x\"\r\n\r\nv\r\n"},
      {"cut in the content", head + "RIFF...."},
      {"cut in the headers", "--b\r\nContent-Disposition: form-data; name=\"audio\""},
      {"a delimiter running on", "--bb\r\n" + head.substr(5) + "x\r\n--b--"},
      {"a part without a name", "--b\r\nContent-Type: audio/wav\r\n\r\nx\r\n--b--"},
      {"a part that is not form data",
       "--b\r\nContent-Disposition: attachment; name=\"x\"\r\n\r\nx\r\n--b--"},
      {"a header line without a colon", "--b\r\nnonsense\r\n\r\nx\r\n--b--"},
  };
  // The whole form is refused, with no partial result: "cut in the content" has sound headers and
  // some data, but no closing delimiter.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_form("b", c.body));
  }
  // The body is well framed for "b", so the empty boundary alone causes the refusal. It is also
  // what form_boundary() returns when it finds none, so that result can be passed straight on.
  EXPECT_FALSE(read_form("", head + "x\r\n--b--"));
}

}  // namespace
