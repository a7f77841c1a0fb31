// The names of a client's files: file_prefix + "KV" + client_code + an extension.
#pragma once

#include <string>
#include <string_view>

#include "record/record.h"

namespace kvs {

// The client's file with `extension` (".A" for the worksheet, ".JSN" for the saved
// record), or "" when the client code could lead to another file: a "/", "..", or a
// NUL byte in it (or a NUL in the prefix). The prefix is used as given.
std::string client_file_name(const Record& record, std::string_view extension);

// True when `name` is a plain file name, one that can only name a file of the folder
// it is taken in: not empty, no "/", not "." or "..", no NUL byte, at most 255 bytes.
bool plain_file_name(std::string_view name);

// Paths of the client folder by their spelling alone (no file is looked at).
// `name` in `folder` ("" or "." is the current folder): "sub" and "KVA.JSN" give
// "sub/KVA.JSN"; an empty name stays empty.
std::string in_folder(const std::string& folder, const std::string& name);
// The folder a path names its file in: "." for a plain name, "/" for one at the root.
std::string folder_of(const std::string& path);
// The file's own name, after the last "/".
std::string name_of(const std::string& path);
// True when two paths name the same file by their spelling ("./sub/../KVA.JSN" and
// "KVA.JSN"), as a lexical normal form gives it.
bool same_path(const std::string& a, const std::string& b);

// The file a client is saved to: the one it was opened from or made as (the record's
// "client_file"), or, in a record that does not name one, file_prefix + "KV" +
// client_code + ".JSN". A client file is a plain name of the client folder: a name
// from the record that is not one (a "/", "..", a NUL byte, too long) is passed over
// for "KV" + client_code + ".JSN". "" when the code could lead to another file.
std::string client_file_of(const Record& record);
// What the program says once when the record's own name for its file was passed over
// ("client_file names a file outside this folder; the client is saved as KVA.JSN"), or
// "".
std::string outside_folder_notice(const Record& record);
void set_client_file(Record& record, const std::string& file);
// The client's own file name, KV<code>.JSN after file_prefix, kept in the folder: a
// prefix that leads elsewhere is passed over.
std::string own_client_file(const Record& record);

// The hidden folder beside the clients that holds the road's lock files.
inline constexpr const char* lock_folder_name = ".kvslocks";

// The lock file of a file: in the lock folder beside it, its name with ".JSN" (or, for
// any other name, nothing) replaced by ".LCK" ("sub/KVA.JSN": "sub/.kvslocks/KVA.LCK").
std::string lock_file_for(const std::string& file);

}  // namespace kvs
