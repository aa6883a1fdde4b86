#include "platform/download/partfile.h"

// The parts of the file layer that are the same on every system.

namespace dl {

std::string writeWholeFile(const std::string &path, const std::string &content)
{
    const std::string temp = path + ".new";
    PartFile file;
    if (auto error = file.open(temp); !error.empty())
        return error;
    if (auto error = file.truncate(0); !error.empty())
        return error;
    if (auto error = file.writeAt(0, content.data(), content.size()); !error.empty())
        return error;
    file.close();
    return replaceFile(temp, path);
}

} // namespace dl
