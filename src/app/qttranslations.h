#pragma once

namespace launcher {

// Installs Qt's translation of its own texts (standard buttons such as 确定 and 取消,
// the file and colour dialogs) into the program's language, Chinese, from the
// program's resources. False, with the reason on standard error, when it cannot.
bool installQtTranslations();

} // namespace launcher
