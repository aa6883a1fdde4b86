#pragma once

// What of a partial file is valid, kept beside it as "<local file>.part.state" so that a task
// added again resumes every range where it stopped. The ranges cover the file from 0 to its total
// size without gaps; the bytes from a range's start up to its position are on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dl {

// The largest file size the component accepts (1 PiB), from a server or from a state file. Far
// above any real download, and far enough below INT64_MAX that no sum of offsets and piece sizes
// can overflow.
constexpr int64_t kMaxFileSize = int64_t(1) << 50;

struct ResumeRange
{
    int64_t start = 0;
    int64_t pos = 0;
    int64_t end = 0;
};

struct ResumeState
{
    std::string fingerprint; // of the source address
    int64_t total = 0;
    std::string validator; // the server's ETag or Last-Modified, may be empty
    std::vector<ResumeRange> ranges;
};

std::string formatResumeState(const ResumeState &state);
// Nothing when the text is not a complete, consistent state.
std::optional<ResumeState> parseResumeState(const std::string &text);

} // namespace dl
