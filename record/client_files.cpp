#include "client_files.h"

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
