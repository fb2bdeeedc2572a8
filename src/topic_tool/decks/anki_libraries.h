// The calls a package is read with, from libzip, libzstd and libsqlite3,
// loaded when the first package is read rather than at every start of the
// tool.
#pragma once

#include <string>

#include <libdeflate.h>
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

namespace topic_tool {

struct ZipCalls {
  decltype(&zip_error_init) errorInit = nullptr;
  decltype(&zip_error_init_with_code) errorInitWithCode = nullptr;
  decltype(&zip_error_fini) errorFini = nullptr;
  decltype(&zip_error_code_zip) errorCode = nullptr;
  decltype(&zip_error_strerror) errorText = nullptr;
  decltype(&zip_source_buffer_create) sourceBuffer = nullptr;
  decltype(&zip_source_free) sourceFree = nullptr;
  decltype(&zip_open_from_source) open = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_strerror) zipText = nullptr;
  decltype(&zip_name_locate) locate = nullptr;
  decltype(&zip_stat_init) statInit = nullptr;
  decltype(&zip_stat_index) statIndex = nullptr;
  decltype(&zip_fopen_index) openMember = nullptr;
  decltype(&zip_fread) read = nullptr;
  decltype(&zip_fclose) close = nullptr;
  decltype(&zip_file_strerror) memberText = nullptr;
  std::string failure{};  // why it could not be loaded
};

// A deflated member unpacked in one call, at twice the speed of libzip's
// own, and its CRC checked as libzip checks it.
struct DeflateCalls {
  decltype(&libdeflate_alloc_decompressor) createContext = nullptr;
  decltype(&libdeflate_free_decompressor) freeContext = nullptr;
  decltype(&libdeflate_deflate_decompress) decompress = nullptr;
  decltype(&libdeflate_crc32) crc32 = nullptr;
  std::string failure{};
};

struct ZstdCalls {
  decltype(&ZSTD_getFrameContentSize) contentSize = nullptr;
  decltype(&ZSTD_decompress) decompress = nullptr;
  decltype(&ZSTD_createDCtx) createContext = nullptr;
  decltype(&ZSTD_freeDCtx) freeContext = nullptr;
  decltype(&ZSTD_decompressStream) decompressStream = nullptr;
  decltype(&ZSTD_isError) isError = nullptr;
  decltype(&ZSTD_getErrorName) errorName = nullptr;
  std::string failure{};
};

struct SqliteCalls {
  decltype(&sqlite3_config) config = nullptr;
  decltype(&sqlite3_open) open = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_deserialize) deserialize = nullptr;
  decltype(&sqlite3_errmsg) errorText = nullptr;
  decltype(&sqlite3_prepare_v2) prepare = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_column_text) columnText = nullptr;
  decltype(&sqlite3_column_bytes) columnBytes = nullptr;
  decltype(&sqlite3_column_int64) columnInt64 = nullptr;
  std::string failure{};
};

// Each loaded once, on the first call, and kept to the end. A table whose
// `failure` is not empty holds no calls: it names the library and the
// system's reason.
const ZipCalls& Zip();
const DeflateCalls& Deflate();
const ZstdCalls& Zstd();
const SqliteCalls& Sqlite();

// The words for a library that did not load, as the package's error gives
// them: what it is for, then how to put it right.
std::string LibraryFailureText(const char* purpose, const std::string& failure,
                               const char* library);

}  // namespace topic_tool
