#include "record/client_files.h"

#include <optional>

#include "record/record_file.h"

namespace kvs {

std::string client_file_name(const Record& r, std::string_view extension) {
  const std::string& code = r.client_code;
  if (code.find('/') != std::string::npos || code.find("..") != std::string::npos ||
      code.find('\0') != std::string::npos || r.file_prefix.find('\0') != std::string::npos)
    return "";
  return r.file_prefix + "KV" + code + std::string(extension);
}

}  // namespace kvs

namespace kvs {

bool plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace kvs

namespace kvs {

// The client's own file name, KV<code>.JSN after file_prefix, kept in the folder: a
// prefix that leads elsewhere is passed over.
std::string own_client_file(const Record& r) {
  const std::string own = client_file_name(r, ".JSN");
  if (own.empty() || plain_file_name(own)) return own;
  Record bare;
  bare.client_code = r.client_code;
  const std::string plain = client_file_name(bare, ".JSN");
  return plain_file_name(plain) ? plain : "";
}

std::string client_file_of(const Record& r) {
  if (const std::optional<std::string> file = carried_text(r, "client_file");
      file && plain_file_name(*file))
    return *file;
  return own_client_file(r);
}

std::string outside_folder_notice(const Record& r) {
  const std::string saved_as = client_file_of(r);
  if (r.client_code.empty() || saved_as.empty()) return "";
  if (const std::optional<std::string> file = carried_text(r, "client_file");
      file && !file->empty() && !plain_file_name(*file))
    return "client_file names a file outside this folder; the client is saved as " + saved_as;
  if (const std::string own = client_file_name(r, ".JSN");
      !own.empty() && own != saved_as && !carried_text(r, "client_file"))
    return "file_prefix names a file outside this folder; the client is saved as " + saved_as;
  return "";
}

void set_client_file(Record& r, const std::string& file) {
  set_carried_text(r, "client_file", file);
}

}  // namespace kvs

namespace kvs {

std::string lock_file_for(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".JSN") == 0)
    name.resize(name.size() - 4);
  name += ".LCK";
  const std::string folder = slash == std::string::npos
                                 ? std::string()
                                 : (slash == 0 ? std::string("/") : file.substr(0, slash)) + "/";
  return folder + lock_folder_name + "/" + name;
}

}  // namespace kvs
