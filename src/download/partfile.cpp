#include "download/partfile.h"

// The parts of the file layer that are the same on every system.

namespace dl {

FileError writeWholeFile(const std::string &path, const std::string &content)
{
    const std::string temp = path + ".new";
    PartFile file;
    if (auto error = file.open(temp); !error.empty())
        return error;
    FileError error;
    if (file.size() != 0)
        error = file.truncate(0);
    if (error.empty())
        error = file.writeAt(0, content.data(), content.size());
    file.close();
    if (error.empty())
        error = replaceFile(temp, path);
    // A full disk or any other failure leaves no half-written temporary file behind.
    if (!error.empty())
        removeFile(temp);
    return error;
}

} // namespace dl
