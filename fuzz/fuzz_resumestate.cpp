// Download state files: whatever a file holds, a state read from it is consistent, and
// written out again it reads back the same.

#include "download/resumestate.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const char *what, const std::string &text)
{
    std::fprintf(stderr, "%s\n---\n%s\n---\n", what, text.c_str());
    std::abort();
}

bool same(const dl::ResumeState &a, const dl::ResumeState &b)
{
    if (a.fingerprint != b.fingerprint || a.total != b.total || a.validator != b.validator ||
        a.ranges.size() != b.ranges.size())
        return false;
    for (size_t i = 0; i < a.ranges.size(); ++i) {
        if (a.ranges[i].start != b.ranges[i].start || a.ranges[i].pos != b.ranges[i].pos ||
            a.ranges[i].end != b.ranges[i].end)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto state = dl::parseResumeState(text);
    if (!state)
        return 0;
    // The ranges cover 0 up to the total without gaps or overlaps, each position inside
    // its range.
    if (state->total < 0 || state->total > dl::kMaxFileSize || state->ranges.empty() ||
        state->fingerprint.empty())
        fail("inconsistent state accepted", text);
    int64_t expected = 0;
    for (const auto &r : state->ranges) {
        if (r.start != expected || r.pos < r.start || r.pos > r.end)
            fail("ranges with a gap, an overlap or a position outside accepted", text);
        expected = r.end;
    }
    if (expected != state->total)
        fail("ranges that do not end at the total accepted", text);

    const std::string written = dl::formatResumeState(*state);
    const auto again = dl::parseResumeState(written);
    if (!again)
        fail("a written state does not read back", written);
    if (!same(*state, *again))
        fail("a written state reads back different", written);
    if (dl::formatResumeState(*again) != written)
        fail("a written state is written differently the second time", written);
    return 0;
}
