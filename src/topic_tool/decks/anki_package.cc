// Reading a package's zip from memory with libzip, and its collection
// unpacked into one owned buffer: never onto the disk.
#include "topic_tool/decks/anki_package.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

#include "text/unicode_text.h"

namespace topic_tool {
namespace {

// Newest first: a newer Anki also writes an old collection that holds only
// a note asking to update.
constexpr const char* kCollections[] = {
    "collection.anki21b", "collection.anki21", "collection.anki2"};

std::string LowerExtension(const std::string& name) {
  std::size_t point = name.find_last_of("./");
  if (point == std::string::npos || name[point] != '.') return "";
  std::string extension = name.substr(point + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(c));
  return extension;
}

bool Fail(Diagnostics& diagnostics, const SourceText& source,
          std::string text) {
  Report(diagnostics,
         {.file = source.name, .level = Level::Error, .text = std::move(text)});
  return false;
}

std::string MiB(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

struct ZipClose {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct MemberClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The member's bytes as it claims them, read whole; a claim past the limit
// is refused before anything is unpacked.
bool ReadMember(const SourceText& source, zip_t* zip, zip_int64_t index,
                const char* name, std::string& bytes,
                Diagnostics& diagnostics) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE))
    return Fail(diagnostics, source,
                std::string(name) + " cannot be read: " + zip_strerror(zip));
  if (stat.size > kMaxCollectionBytes)
    return Fail(diagnostics, source,
                std::string(name) + " claims " + MiB(stat.size) +
                    ", more than a collection this tool reads (at most " +
                    MiB(kMaxCollectionBytes) + "); it is not unpacked");
  std::unique_ptr<zip_file_t, MemberClose> file(
      zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  bytes.resize(stat.size);
  zip_int64_t read =
      file ? zip_fread(file.get(), bytes.data(), bytes.size()) : -1;
  char extra = 0;
  if (read != static_cast<zip_int64_t>(bytes.size()) ||
      zip_fread(file.get(), &extra, 1) != 0)
    return Fail(diagnostics, source,
                std::string(name) + " cannot be unpacked: " +
                    (file ? zip_file_strerror(file.get()) : zip_strerror(zip)));
  return true;
}

// A zstd frame unpacked, as far as the limit allows.
bool Unzstd(const SourceText& source, const std::string& packed,
            std::string& bytes, Diagnostics& diagnostics) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(
      ZSTD_createDCtx(), ZSTD_freeDCtx);
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::size_t result = 1;
  bytes.clear();
  while (in.pos < in.size && result != 0) {
    if (bytes.size() >= kMaxCollectionBytes)
      return Fail(diagnostics, source,
                  "collection.anki21b unpacks to more than " +
                      MiB(kMaxCollectionBytes) +
                      ", more than a collection this tool reads");
    std::size_t had = bytes.size();
    bytes.resize(had + (std::size_t{1} << 20));
    ZSTD_outBuffer out{bytes.data() + had, bytes.size() - had, 0};
    result = ZSTD_decompressStream(context.get(), &out, &in);
    bytes.resize(had + out.pos);
    if (ZSTD_isError(result))
      return Fail(diagnostics, source,
                  std::string("collection.anki21b cannot be unpacked: ") +
                      ZSTD_getErrorName(result));
  }
  if (result != 0)
    return Fail(diagnostics, source,
                "collection.anki21b cannot be unpacked: it is cut short");
  return true;
}

// Vocabulary programs of the first versions wrote Latin-1 whatever the
// file declared: bytes that are not UTF-8 are taken as Latin-1, the rest
// as the UTF-8 it is, with a warning at the first such byte.
bool DecodeVocabulary(SourceText& source, Diagnostics& diagnostics) {
  std::string_view bytes = source.bytes.read.View();
  bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (utf16 || text::IsUtf8(bytes))
    return DecodeSource(bytes, source, diagnostics);
  std::string& text = source.bytes.owned;
  std::size_t first = text::ValidUtf8Prefix(bytes);
  while (!bytes.empty()) {
    std::size_t valid = text::ValidUtf8Prefix(bytes);
    text.append(bytes, 0, valid);
    if (valid == bytes.size()) break;
    unsigned char byte = static_cast<unsigned char>(bytes[valid]);
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
    bytes.remove_prefix(valid + 1);
  }
  source.text = text;
  source.encoding = "UTF-8, with bytes of Latin-1";
  ReportAt(diagnostics, source, first, Level::Warning,
           "this byte and any others that are not UTF-8 are read as Latin-1 "
           "(ISO 8859-1), as older vocabulary programs wrote them; check "
           "the accented letters");
  return true;
}

}  // namespace

bool IsPackageSource(const SourceText& source) {
  return source.encoding == kPackageEncoding;
}

bool ReadSourceFile(const std::string& path, SourceText& source,
                    Diagnostics& diagnostics) {
  std::string extension = LowerExtension(path);
  bool vocabulary = extension == "kvtml";
  if (extension != "apkg" && extension != "colpkg" && !vocabulary)
    return ReadSource(path, source, diagnostics);
  source.name = path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  topics::FileBytes& bytes = source.bytes.read;
  bool read = fd >= 0 && topics::ReadFileBytes(fd, bytes);
  int readError = fd < 0 ? errno : bytes.systemError;
  if (fd >= 0) close(fd);
  if (!read || bytes.changed)
    return Fail(
        diagnostics, source,
        read ? std::string("changed while it was read; import it "
                           "again once nothing writes to it")
             : std::string("cannot be read: ") + std::strerror(readError));
  if (vocabulary) return DecodeVocabulary(source, diagnostics);
  source.text = {};
  source.encoding = kPackageEncoding;
  return true;
}

bool UnpackCollection(const SourceText& source, std::string& collection,
                      Diagnostics& diagnostics) {
  std::string_view bytes = source.bytes.read.View();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* from =
      zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  std::unique_ptr<zip_t, ZipClose> zip(
      from ? zip_open_from_source(from, ZIP_RDONLY, &error) : nullptr);
  if (!zip) {
    if (from) zip_source_free(from);
    bool notZip = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Fail(diagnostics, source,
                notZip ? std::string("not an Anki package: not a zip file")
                       : "not an Anki package: the zip cannot be read: " + why);
  }
  zip_error_fini(&error);
  for (const char* name : kCollections) {
    zip_int64_t index = zip_name_locate(zip.get(), name, 0);
    if (index < 0) continue;
    std::string member;
    if (!ReadMember(source, zip.get(), index, name, member, diagnostics))
      return false;
    if (std::strcmp(name, "collection.anki21b") != 0) {
      collection = std::move(member);
      return true;
    }
    return Unzstd(source, member, collection, diagnostics);
  }
  return Fail(diagnostics, source,
              "a zip, but no Anki package: it holds no collection "
              "(collection.anki21b, collection.anki21 or collection.anki2)");
}

}  // namespace topic_tool
