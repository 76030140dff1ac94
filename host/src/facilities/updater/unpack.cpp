/*
 * Unpacks a gzip-compressed tar into an empty folder and refuses entries that would land or point
 * outside it. unpack resolves the folder, hands it to extract and empties it again on failure.
 * extract reads the archive twice, first through check_compression for a sound gzip stream, then
 * to write it out; an entry passes check_entry while its name is still relative, and then gets the
 * folder put in front. check_links goes last, over the finished tree, because stays_inside judges
 * one path by its text and cannot see what several links do together.
 */
#include "facilities/updater/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

namespace quibra::host::updater {

namespace fs = std::filesystem;

namespace {

struct ReaderDeleter {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
// archive_write_free closes a writer that is still open, so an early return from extract is done
// with the disk before unpack empties the folder.
struct WriterDeleter {
  void operator()(archive* handle) const { archive_write_free(handle); }
};

// Whether a relative path, taken from `base` (itself relative to the folder), stays inside:
// no absolute path, and ".." never climbs above the folder.
bool stays_inside(const fs::path& base, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // Counts folders below the top, by text alone. A link in app/lib to ../../x goes 1, 2, 1, 0, 1
  // and passes; one more ".." reaches -1 and is refused, even if later parts led back in.
  int depth = 0;
  for (const auto& part : base / fs::path(target)) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (--depth < 0) return false;
    } else {
      ++depth;
    }
  }
  return true;
}

std::string error_of(archive* handle) {
  const char* text = archive_error_string(handle);
  return text ? text : "unknown archive error";
}

// Must see the entry before extract rewrites its paths: with the folder in front they are
// absolute, which stays_inside refuses. A missing name becomes empty and is refused too.
Status check_entry(archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  const std::string name = raw ? raw : "";
  if (!stays_inside({}, name))
    return fail("the package holds an entry outside its folder: " + name);
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      break;
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      // A symbolic link's target counts from the folder that holds the link, so that folder is the
      // base.
      if (!target || !stays_inside(fs::path(name).parent_path(), target))
        return fail("the package holds a link pointing outside its folder: " + name);
      break;
    }
    default:
      return fail("the package holds an entry that is not a file, folder or link: " + name);
  }
  // A hard link names another entry from the top of the archive, hence the empty base.
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink && !stays_inside({}, hardlink))
    return fail("the package holds a link pointing outside its folder: " + name);
  return ok();
}

// Links resolved through the files now on disk, so chains of links cannot lead out either.
Status check_links(const fs::path& folder) {
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return fail("the unpacked folder could not be read: " + error.message());
  // Folder links are not followed by default, so the walk stays in the tree. An error ends the
  // loop and is reported after it.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink()) continue;
    const fs::path resolved = fs::weakly_canonical(it->path(), error);
    if (error) return fail("a link in the package could not be resolved");
    // Compared part by part, not as text: with root /s/new, a link resolving to /s/new/lib matches
    // all of root, while /s/newer differs at the last part and is refused.
    auto [end, ignored] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (end != root.end())
      return fail("the package holds a link pointing outside its folder: " +
                  fs::relative(it->path(), folder).string());
  }
  if (error) return fail("the unpacked folder could not be read: " + error.message());
  return ok();
}

// The tar reader stops at its end marker and may never see a gzip stream cut short after it, so
// the whole stream is decompressed once first.
Status check_compression(const fs::path& archive_path) {
  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  // The raw format takes the decompressed stream as one entry, so reading its data to the end
  // drives the gzip filter through the whole file.
  archive_read_support_format_raw(reader.get());
  archive_entry* entry = nullptr;
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK ||
      archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
    return fail("the package is damaged: " + error_of(reader.get()));
  // libarchive also opens uncompressed input when only the gzip filter is enabled, so the filter
  // really used has to be asked for.
  if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP)
    return fail("the package is not gzip-compressed");
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
    if (read == ARCHIVE_EOF) return ok();
    if (read != ARCHIVE_OK) return fail("the package is damaged: " + error_of(reader.get()));
  }
}

// Entries are checked to be relative before they are placed under `folder`, which is free of
// links itself, so the writer can refuse any link on the way.
Status extract(const fs::path& archive_path, const fs::path& folder, const UnpackLimits& limits) {
  if (auto checked = check_compression(archive_path); !checked) return checked;
  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
    return fail("the package could not be opened: " + error_of(reader.get()));
  if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP)
    return fail("the package is not gzip-compressed");

  std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
  // The option against absolute paths is left out, since every path is absolute once the folder is
  // in front; check_entry has already refused those the archive names itself.
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                        ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

  std::uint64_t total = 0, entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A mere warning is not ARCHIVE_OK either, and ends the unpacking as well.
    if (status != ARCHIVE_OK) return fail("the package is damaged: " + error_of(reader.get()));
    if (++entries > limits.max_entries) return fail("the package holds too many entries");
    if (auto checked = check_entry(entry); !checked) return checked;
    // Owners and set-id bits are the packager's, not ours to keep.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    const std::string inside = (folder / archive_entry_pathname(entry)).string();
    archive_entry_set_pathname(entry, inside.c_str());
    // The target needs the same prefix as the path, or it would be looked up from the working
    // directory.
    if (const char* hardlink = archive_entry_hardlink(entry)) {
      const std::string target = (folder / hardlink).string();
      archive_entry_set_hardlink(entry, target.c_str());
    }
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return fail("the package could not be unpacked: " + error_of(writer.get()));
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
      if (read == ARCHIVE_EOF) break;
      if (read != ARCHIVE_OK) return fail("the package is damaged: " + error_of(reader.get()));
      // Adds up the data as it comes out, over all entries, so a size claimed in a header plays no
      // part and the block that passes the limit is not written.
      total += size;
      if (total > limits.max_bytes) return fail("the package unpacks to more than allowed");
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
        return fail("the package could not be unpacked: " + error_of(writer.get()));
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return fail("the package could not be unpacked: " + error_of(writer.get()));
  }
  // Closing applies folder times and permissions the writer held back, so it can still fail, and
  // the tree is finished only after it.
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    return fail("the package could not be unpacked: " + error_of(writer.get()));
  return check_links(folder);
}

// The folder itself stays. Errors are dropped so that unpack reports the failure that led here.
void empty_folder(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    fs::remove_all(entry.path(), ignored);
}

}  // namespace

Status unpack(const fs::path& archive, const fs::path& folder, const UnpackLimits& limits) {
  std::error_code error;
  // Starting empty lets a failure clear the folder without touching older files. When it cannot be
  // read, is_empty answers false and it is refused too.
  if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error))
    return fail("the folder to unpack into must exist and be empty");
  const fs::path real = fs::canonical(folder, error);
  if (error) return fail("the folder to unpack into could not be read: " + error.message());
  auto status = extract(archive, real, limits);
  if (!status) empty_folder(folder);
  return status;
}

}  // namespace quibra::host::updater
