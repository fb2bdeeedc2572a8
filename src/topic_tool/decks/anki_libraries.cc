// Each library is opened by the name the linker would have recorded, read
// from the library the build found, and its calls resolved into a table: at
// every start of the tool that does not read a package they cost a
// millisecond and two megabytes.
#include "topic_tool/decks/anki_libraries.h"

#include <dlfcn.h>

namespace topic_tool {
namespace {

// Resolves calls by name from one library; the first that is missing, or
// the library itself, is the failure told.
struct Finder {
  const char* soname;
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  std::string failure =
      library != nullptr ? std::string() : Failure(soname, dlerror());

  static std::string Failure(const char* soname, const char* why) {
    return std::string(soname) + ", " + (why != nullptr ? why : "incomplete");
  }

  template <typename Call>
  void operator()(const char* name, Call& call) {
    if (library == nullptr) return;
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (call == nullptr && failure.empty())
      failure = Failure(soname, dlerror());
  }
};

// A table with a failure holds no calls, so that none is half there.
template <typename Calls>
Calls Finished(Finder& find, Calls& calls) {
  if (find.failure.empty()) return calls;
  return Calls{.failure = find.failure};
}

}  // namespace

const ZipCalls& Zip() {
  static const ZipCalls zip = [] {
    Finder find{QUILLORY_LIBZIP_SONAME};
    ZipCalls calls;
    find("zip_error_init", calls.errorInit);
    find("zip_error_init_with_code", calls.errorInitWithCode);
    find("zip_error_fini", calls.errorFini);
    find("zip_error_code_zip", calls.errorCode);
    find("zip_error_strerror", calls.errorText);
    find("zip_source_buffer_create", calls.sourceBuffer);
    find("zip_source_free", calls.sourceFree);
    find("zip_open_from_source", calls.open);
    find("zip_discard", calls.discard);
    find("zip_strerror", calls.zipText);
    find("zip_name_locate", calls.locate);
    find("zip_stat_init", calls.statInit);
    find("zip_stat_index", calls.statIndex);
    find("zip_fopen_index", calls.openMember);
    find("zip_fread", calls.read);
    find("zip_fclose", calls.close);
    find("zip_file_strerror", calls.memberText);
    return Finished(find, calls);
  }();
  return zip;
}

const DeflateCalls& Deflate() {
  static const DeflateCalls deflate = [] {
    Finder find{QUILLORY_LIBDEFLATE_SONAME};
    DeflateCalls calls;
    find("libdeflate_alloc_decompressor", calls.createContext);
    find("libdeflate_free_decompressor", calls.freeContext);
    find("libdeflate_deflate_decompress", calls.decompress);
    find("libdeflate_crc32", calls.crc32);
    return Finished(find, calls);
  }();
  return deflate;
}

const ZstdCalls& Zstd() {
  static const ZstdCalls zstd = [] {
    Finder find{QUILLORY_LIBZSTD_SONAME};
    ZstdCalls calls;
    find("ZSTD_getFrameContentSize", calls.contentSize);
    find("ZSTD_decompress", calls.decompress);
    find("ZSTD_createDCtx", calls.createContext);
    find("ZSTD_freeDCtx", calls.freeContext);
    find("ZSTD_decompressStream", calls.decompressStream);
    find("ZSTD_isError", calls.isError);
    find("ZSTD_getErrorName", calls.errorName);
    return Finished(find, calls);
  }();
  return zstd;
}

const SqliteCalls& Sqlite() {
  static const SqliteCalls sqlite = [] {
    Finder find{QUILLORY_SQLITE3_SONAME};
    SqliteCalls calls;
    find("sqlite3_config", calls.config);
    find("sqlite3_open", calls.open);
    find("sqlite3_close", calls.close);
    find("sqlite3_deserialize", calls.deserialize);
    find("sqlite3_errmsg", calls.errorText);
    find("sqlite3_prepare_v2", calls.prepare);
    find("sqlite3_step", calls.step);
    find("sqlite3_finalize", calls.finalize);
    find("sqlite3_column_text", calls.columnText);
    find("sqlite3_column_bytes", calls.columnBytes);
    find("sqlite3_column_int64", calls.columnInt64);
    // One thread reads one database: its locks and the count of its
    // memory would be work for nothing. Set before SQLite starts.
    if (find.failure.empty()) {
      calls.config(SQLITE_CONFIG_SINGLETHREAD);
      calls.config(SQLITE_CONFIG_MEMSTATUS, 0);
    }
    return Finished(find, calls);
  }();
  return sqlite;
}

std::string LibraryFailureText(const char* purpose, const std::string& failure,
                               const char* library) {
  return std::string(purpose) + " could not be loaded (" + failure +
         "); install " + library + " and import again";
}

}  // namespace topic_tool
