// The names of a client's files: file_prefix + "KV" + client_code + an extension.
#pragma once

#include <string>
#include <string_view>

#include "record.h"

namespace kvs {

// The client's file with `extension` (".A" for the worksheet, ".JSN" for the saved
// record), or "" when the client code could lead to another file: a "/", "..", or a
// NUL byte in it (or a NUL in the prefix). The prefix is used as given.
std::string client_file_name(const Record& record, std::string_view extension);

}  // namespace kvs

namespace kvs {

// True when `name` is a plain file name, one that can only name a file of the folder
// it is taken in: not empty, no "/", not "." or "..", no NUL byte, at most 255 bytes.
bool plain_file_name(std::string_view name);

}  // namespace kvs
