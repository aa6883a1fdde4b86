/*
 * Turns a download's resume state into lines of text and back. The writer checks nothing; the
 * reader returns a state only when its ranges, once sorted, cover the file exactly. On nullopt the
 * transfer empties the partial file and fetches from byte 0.
 */
#include "download/resumestate.h"

#include <algorithm>
#include <sstream>

namespace dl {

namespace {
constexpr const char *kMagic = "launcher-download-state 1";
}

std::string formatResumeState(const ResumeState &state)
{
    std::ostringstream out;
    out << kMagic << '\n';
    out << "source " << state.fingerprint << '\n';
    out << "total " << state.total << '\n';
    if (!state.validator.empty())
        out << "validator " << state.validator << '\n';
    for (const auto &r : state.ranges)
        out << "range " << r.start << ' ' << r.pos << ' ' << r.end << '\n';
    // Marks the text as whole: a file cut short lacks this line and is rejected when read.
    out << "end\n";
    return out.str();
}

std::optional<ResumeState> parseResumeState(const std::string &text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return std::nullopt;
    ResumeState state;
    bool haveSource = false, haveTotal = false, complete = false;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Split at the first space only, so a Last-Modified date keeps its own spaces.
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::istringstream values(value);
        if (key == "source") {
            state.fingerprint = value;
            haveSource = !value.empty();
        } else if (key == "total") {
            // eof() refuses leftovers: "100x" yields 100 but stops before the x.
            haveTotal = static_cast<bool>(values >> state.total) && values.eof();
        } else if (key == "validator") {
            state.validator = value;
        } else if (key == "range") {
            ResumeRange r;
            if (!(values >> r.start >> r.pos >> r.end) || !values.eof())
                return std::nullopt;
            state.ranges.push_back(r);
        } else if (key == "end") {
            complete = true;
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!haveSource || !haveTotal || !complete || state.total < 0 || state.total > kMaxFileSize ||
        state.ranges.empty())
        return std::nullopt;
    // The transfer appends ranges it splits off, so they may be stored out of file order.
    std::sort(state.ranges.begin(), state.ranges.end(),
              [](const ResumeRange &a, const ResumeRange &b) { return a.start < b.start; });
    int64_t expected = 0;
    for (const auto &r : state.ranges) {
        // Ranges 0-40 and 40-100 move expected from 0 to 40 to 100; a second start of 30 would
        // overlap, 50 would leave a gap.
        if (r.start != expected || r.pos < r.start || r.pos > r.end)
            return std::nullopt;
        expected = r.end;
    }
    if (expected != state.total)
        return std::nullopt;
    return state;
}

} // namespace dl
