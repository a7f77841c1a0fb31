#include "record/client_files.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "record/record_file.h"

namespace kvs {

std::string client_file_name(const Record& r, std::string_view extension) {
  const std::string& code = r.client_code;
  // A NUL would end the name early wherever it is passed as a C string.
  if (code.find('/') != std::string::npos || code.find("..") != std::string::npos ||
      code.find('\0') != std::string::npos || r.file_prefix.find('\0') != std::string::npos)
    return "";
  // Prefix "out/", code "12" and ".A" give "out/KV12.A"; an empty code still gives "out/KV.A".
  return r.file_prefix + "KV" + code + std::string(extension);
}

bool plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (name.empty() || folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// The path with "." parts and doubled slashes left out and each ".." taking the part
// before it away ("a/./b/../c" is "a/c"); "." for a path that names the folder itself.
std::string lexically_normal(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

}  // namespace

bool same_path(const std::string& a, const std::string& b) {
  return lexically_normal(a) == lexically_normal(b);
}

// The client's own file name, KV<code>.JSN after file_prefix, kept in the folder: a
// prefix that leads elsewhere is passed over.
namespace {

// The file name of the code alone, or "" when that is no plain name either. Its record
// is made in a frame of its own: the usual call needs none.
[[gnu::noinline]] std::string code_file_name(const std::string& code) {
  Record bare;
  bare.client_code = code;
  const std::string plain = client_file_name(bare, ".JSN");
  return plain_file_name(plain) ? plain : "";
}

}  // namespace

std::string own_client_file(const Record& r) {
  const std::string own = client_file_name(r, ".JSN");
  if (own.empty() || plain_file_name(own)) return own;
  return code_file_name(r.client_code);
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

std::string lock_file_for(const std::string& file) {
  std::string name = name_of(file);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".JSN") == 0)
    name.resize(name.size() - 4);
  name += ".LCK";
  const std::string folder = file.find('/') == std::string::npos ? "" : folder_of(file) + "/";
  return folder + lock_folder_name + "/" + name;
}

}  // namespace kvs
