/*
 * Builds the ZIP in two passes: listFolder walks the tree, refuses everything but regular files
 * and folders and sorts the result, then packFolder adds an entry for each item and has libzip
 * write the archive. Adding a file only registers its source; the contents are read when zip_close
 * runs, so the files must stay in place until then. A return before that close succeeds discards
 * the pending archive.
 */
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "updater/tool/tool.hpp"

namespace velmorin::updater::tool {
namespace {

namespace fs = std::filesystem;

struct ZipDiscard {
  void operator()(zip_t* z) const {
    if (z != nullptr) zip_discard(z);
  }
};

struct Item {
  std::string name;  // relative, "/"-separated
  fs::path path;
  mode_t mode;
};

Result<std::vector<Item>> listFolder(const fs::path& folder) {
  std::vector<Item> items;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) return fail(Error("list " + folder.string() + ": " + ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) return fail(Error("list " + folder.string() + ": " + ec.message()));
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link fails the type test below instead of
    // being packed as its target.
    if (::lstat(it->path().c_str(), &st) != 0) {
      return fail(sysError("stat " + it->path().string(), errno));
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      return fail(it->path().string() + ": only files and folders can be packed");
    }
    items.push_back({fs::relative(it->path(), folder).generic_string(), it->path(), st.st_mode});
  }
  // A failed increment turns the iterator into the end one, so the loop stops and the error is
  // caught here.
  if (ec) return fail(Error("list " + folder.string() + ": " + ec.message()));
  std::ranges::sort(items, {}, &Item::name);
  return items;
}

}  // namespace

Status packFolder(const fs::path& folder, const fs::path& archive) {
  auto items = listFolder(folder);
  if (!items) return fail(items.error());
  int code = 0;
  std::unique_ptr<zip_t, ZipDiscard> za(
      zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!za) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error e("create " + archive.string() + ": " + zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(e);
  }
  auto failure = [&](const Item& item) {
    return fail("pack " + item.path.string() + ": " + zip_strerror(za.get()));
  };
  for (const auto& item : *items) {
    zip_int64_t index = 0;
    if (S_ISDIR(item.mode)) {
      index = zip_dir_add(za.get(), item.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_file(za.get(), item.path.c_str(), 0, -1);
      if (source == nullptr) return failure(item);
      index = zip_file_add(za.get(), item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // libzip takes over the source only when the add succeeds.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) return failure(item);
    // The Unix mode belongs in the upper 16 bits: 0100644 is 0x81A4 and is stored as 0x81A40000.
    const auto mode = static_cast<zip_uint32_t>(item.mode & (S_IFMT | 07777));
    if (zip_file_set_external_attributes(za.get(), static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, mode << 16) != 0) {
      return failure(item);
    }
  }
  if (zip_close(za.get()) != 0) {
    return fail("write " + archive.string() + ": " + zip_strerror(za.get()));
  }
  // A successful zip_close has already freed the handle; a failed one leaves it valid for
  // zip_strerror and the deleter.
  za.release();
  return {};
}

}  // namespace velmorin::updater::tool
