// Files for tests and benchmarks: a temporary folder that can stand in as
// the current directory.
#pragma once

#include <string>
#include <string_view>

namespace testing_fakes {

// A fresh folder under the system's temporary directory, removed with
// everything in it when the TempFolder goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path; }
  // Writes `bytes` to `relative` ("/" separated), making its folders.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeFolder(std::string_view relative) const;

 private:
  std::string path;
};

// Makes `folder` the current directory while it lives.
class InFolder {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string previous;
};

}  // namespace testing_fakes
