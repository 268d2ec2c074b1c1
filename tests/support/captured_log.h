// What the diagnostic log writes while a test looks, at a level it chooses.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vantory/util/log.h"

namespace vantory::testing {

// Collects what the log writes while it lives, at the given threshold.
class CapturedLog {
 public:
  explicit CapturedLog(util::log::Level level) : saved_(util::log::threshold()), file_(open_memstream(&data_, &size_)) {
    util::log::set_output(file_);
    util::log::set_threshold(level);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  ~CapturedLog() {
    util::log::set_output(nullptr);
    util::log::set_threshold(saved_);
    std::fclose(file_);
    std::free(data_);
  }
  std::string text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  util::log::Level saved_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace vantory::testing
