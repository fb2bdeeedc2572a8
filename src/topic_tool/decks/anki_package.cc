// Reading a package's zip from memory with libzip, and its collection
// unpacked into one owned buffer: never onto the disk.
#include "topic_tool/decks/anki_package.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "text/text_encoding.h"
#include "text/unicode_text.h"
#include "topic_tool/decks/anki_libraries.h"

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

// Room for `size` bytes that are written before anything reads them, on
// large pages where the system has them, since a fault a page on a
// collection's megabytes costs as much as unpacking it. The first `keep`
// bytes are kept.
void MakeRoom(topics::FileBytes& bytes, std::size_t size, std::size_t keep) {
  std::unique_ptr<char[], topics::FreeRoom> room(topics::NewRoom(size));
  if (!room) throw std::bad_alloc();
  if (keep > 0) std::memcpy(room.get(), bytes.data.get(), keep);
  bytes.data = std::move(room);
  bytes.size = size;
  bytes.room = size;
}

struct ZipClose {
  void operator()(zip_t* zip) const { Zip().discard(zip); }
};
struct MemberClose {
  void operator()(zip_file_t* file) const { Zip().close(file); }
};

// Whether a member can be unpacked in one call: deflated, not encrypted,
// its sizes and CRC told, no larger packed than the package, and the
// library there.
bool InOneCall(const zip_stat_t& stat, std::size_t packageSize) {
  constexpr zip_uint64_t kTold = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                 ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                 ZIP_STAT_ENCRYPTION_METHOD;
  return (stat.valid & kTold) == kTold && stat.comp_method == ZIP_CM_DEFLATE &&
         stat.encryption_method == ZIP_EM_NONE &&
         stat.comp_size <= packageSize && Deflate().failure.empty();
}

// libzip's words for a fault, so that a member reads as damaged in the same
// words however it was unpacked.
std::string ZipWords(int code) {
  const ZipCalls& calls = Zip();
  zip_error_t error;
  calls.errorInitWithCode(&error, code);
  std::string words = calls.errorText(&error);
  calls.errorFini(&error);
  return words;
}

// A deflated member's bytes, read packed as they lie in the package and
// unpacked into `bytes`, which has room for the size the member claims.
bool Inflate(const SourceText& source, zip_t* zip, zip_int64_t index,
             const zip_stat_t& stat, const char* name, topics::FileBytes& bytes,
             Diagnostics& diagnostics) {
  const ZipCalls& calls = Zip();
  const DeflateCalls& deflate = Deflate();
  auto fault = [&](const std::string& why) {
    return Fail(diagnostics, source,
                std::string(name) + " cannot be unpacked: " + why);
  };
  std::unique_ptr<zip_file_t, MemberClose> file(calls.openMember(
      zip, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED));
  std::unique_ptr<char[]> packed(new char[stat.comp_size]);
  std::unique_ptr<libdeflate_decompressor, decltype(deflate.freeContext)>
      context(deflate.createContext(), deflate.freeContext);
  if (!context) throw std::bad_alloc();
  zip_int64_t read =
      file ? calls.read(file.get(), packed.get(), stat.comp_size) : -1;
  if (read != static_cast<zip_int64_t>(stat.comp_size))
    return fault(file ? calls.memberText(file.get()) : calls.zipText(zip));
  std::size_t unpacked = 0;
  libdeflate_result result =
      deflate.decompress(context.get(), packed.get(), stat.comp_size,
                         bytes.data.get(), bytes.size, &unpacked);
  if (result == LIBDEFLATE_BAD_DATA)
    return fault(ZipWords(ZIP_ER_COMPRESSED_DATA));
  if (result != LIBDEFLATE_SUCCESS || unpacked != bytes.size)
    return fault(ZipWords(ZIP_ER_INCONS));
  if (deflate.crc32(0, bytes.data.get(), bytes.size) != stat.crc)
    return fault(ZipWords(ZIP_ER_CRC));
  return true;
}

// The member's bytes as it claims them, read whole; a claim past the limit
// is refused before anything is unpacked.
bool ReadMember(const SourceText& source, zip_t* zip, zip_int64_t index,
                const char* name, topics::FileBytes& bytes,
                Diagnostics& diagnostics) {
  const ZipCalls& calls = Zip();
  zip_stat_t stat;
  calls.statInit(&stat);
  if (calls.statIndex(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE))
    return Fail(diagnostics, source,
                std::string(name) + " cannot be read: " + calls.zipText(zip));
  if (stat.size > kMaxCollectionBytes)
    return Fail(diagnostics, source,
                std::string(name) + " claims " + MiB(stat.size) +
                    ", more than a collection this tool reads (at most " +
                    MiB(kMaxCollectionBytes) + "); it is not unpacked");
  MakeRoom(bytes, stat.size, 0);
  if (InOneCall(stat, source.bytes.read.size))
    return Inflate(source, zip, index, stat, name, bytes, diagnostics);
  std::unique_ptr<zip_file_t, MemberClose> file(
      calls.openMember(zip, static_cast<zip_uint64_t>(index), 0));
  zip_int64_t read =
      file ? calls.read(file.get(), bytes.data.get(), bytes.size) : -1;
  char extra = 0;
  if (read != static_cast<zip_int64_t>(bytes.size) ||
      calls.read(file.get(), &extra, 1) != 0)
    return Fail(diagnostics, source,
                std::string(name) + " cannot be unpacked: " +
                    (file ? calls.memberText(file.get()) : calls.zipText(zip)));
  return true;
}

bool TooLarge(const SourceText& source, Diagnostics& diagnostics) {
  return Fail(diagnostics, source,
              "collection.anki21b unpacks to more than " +
                  MiB(kMaxCollectionBytes) +
                  ", more than a collection this tool reads");
}

// A frame that does not say its size, unpacked a piece at a time.
bool UnzstdPieces(const SourceText& source, std::string_view packed,
                  topics::FileBytes& bytes, Diagnostics& diagnostics) {
  const ZstdCalls& calls = Zstd();
  std::unique_ptr<ZSTD_DCtx, decltype(calls.freeContext)> context(
      calls.createContext(), calls.freeContext);
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::size_t result = 1;
  std::size_t filled = 0;
  bytes = {};
  while (in.pos < in.size && result != 0) {
    if (filled >= kMaxCollectionBytes) return TooLarge(source, diagnostics);
    if (filled == bytes.size)
      MakeRoom(bytes, std::max(bytes.size * 2, std::size_t{1} << 20), filled);
    ZSTD_outBuffer out{bytes.data.get() + filled, bytes.size - filled, 0};
    result = calls.decompressStream(context.get(), &out, &in);
    filled += out.pos;
    if (calls.isError(result))
      return Fail(diagnostics, source,
                  std::string("collection.anki21b cannot be unpacked: ") +
                      calls.errorName(result));
  }
  bytes.size = filled;
  if (result != 0)
    return Fail(diagnostics, source,
                "collection.anki21b cannot be unpacked: it is cut short");
  return true;
}

bool ZstdFailed(const SourceText& source, const char* why,
                Diagnostics& diagnostics) {
  return Fail(diagnostics, source,
              std::string("collection.anki21b cannot be unpacked: ") + why);
}

// A zstd frame unpacked, as far as the limit allows: at once when the frame
// says its size, as Anki writes it, else a piece at a time.
bool Unzstd(const SourceText& source, std::string_view packed,
            topics::FileBytes& bytes, Diagnostics& diagnostics) {
  const ZstdCalls& calls = Zstd();
  if (!calls.failure.empty())
    return Fail(diagnostics, source,
                LibraryFailureText("collection.anki21b is compressed with "
                                   "zstd, and its library",
                                   calls.failure, "libzstd"));
  unsigned long long size = calls.contentSize(packed.data(), packed.size());
  if (size <= kMaxCollectionBytes) {
    MakeRoom(bytes, size, 0);
    std::size_t result = calls.decompress(bytes.data.get(), bytes.size,
                                          packed.data(), packed.size());
    if (calls.isError(result))
      return ZstdFailed(source, calls.errorName(result), diagnostics);
    if (result == size) return true;
    return ZstdFailed(source, "it is cut short", diagnostics);
  }
  if (size != ZSTD_CONTENTSIZE_UNKNOWN && size != ZSTD_CONTENTSIZE_ERROR)
    return TooLarge(source, diagnostics);
  return UnzstdPieces(source, packed, bytes, diagnostics);
}

// The package's zip, read from its bytes in memory.
bool OpenZip(const SourceText& source, std::unique_ptr<zip_t, ZipClose>& zip,
             Diagnostics& diagnostics) {
  const ZipCalls& calls = Zip();
  if (!calls.failure.empty())
    return Fail(diagnostics, source,
                LibraryFailureText("a package is a zip, and its library",
                                   calls.failure, "libzip"));
  std::string_view bytes = source.bytes.read.View();
  zip_error_t error;
  calls.errorInit(&error);
  zip_source_t* from =
      calls.sourceBuffer(bytes.data(), bytes.size(), 0, &error);
  zip.reset(from ? calls.open(from, ZIP_RDONLY, &error) : nullptr);
  if (zip) {
    calls.errorFini(&error);
    return true;
  }
  if (from) calls.sourceFree(from);
  bool notZip = calls.errorCode(&error) == ZIP_ER_NOZIP;
  std::string why = calls.errorText(&error);
  calls.errorFini(&error);
  return Fail(diagnostics, source,
              notZip ? std::string("not an Anki package: not a zip file")
                     : "not an Anki package: the zip cannot be read: " + why);
}

// Vocabulary programs of the first versions wrote Latin-1 whatever the
// file declared: bytes that are not UTF-8 are taken as Latin-1, the rest
// as the UTF-8 it is, with a warning at the first such byte.
bool DecodeVocabulary(SourceText& source, Diagnostics& diagnostics) {
  std::string_view bytes = source.bytes.read.View();
  bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  std::size_t first = utf16 ? 0 : text::ValidUtf8Prefix(bytes);
  // UTF-8 without a byte-order mark, as nearly every one is, is taken as
  // it is rather than looked through a second time.
  if (!utf16 && first == bytes.size() &&
      !bytes.starts_with(text::kUtf8ByteOrderMark)) {
    source.text = bytes;
    source.encoding = "UTF-8";
    return true;
  }
  if (utf16 || first == bytes.size())
    return DecodeReadBytes(source, diagnostics);
  std::string& text = source.bytes.owned;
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
  // The text is a copy of its own: the bytes' room goes to the parser.
  source.bytes.read = {};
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

bool UnpackCollection(const SourceText& source, topics::FileBytes& collection,
                      Diagnostics& diagnostics) {
  std::unique_ptr<zip_t, ZipClose> zip;
  if (!OpenZip(source, zip, diagnostics)) return false;
  for (const char* name : kCollections) {
    zip_int64_t index = Zip().locate(zip.get(), name, 0);
    if (index < 0) continue;
    topics::FileBytes member;
    if (!ReadMember(source, zip.get(), index, name, member, diagnostics))
      return false;
    if (std::strcmp(name, "collection.anki21b") != 0) {
      collection = std::move(member);
      return true;
    }
    return Unzstd(source, member.View(), collection, diagnostics);
  }
  return Fail(diagnostics, source,
              "a zip, but no Anki package: it holds no collection "
              "(collection.anki21b, collection.anki21 or collection.anki2)");
}

}  // namespace topic_tool
