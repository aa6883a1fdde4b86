#pragma once

#include "platform/form.h"

namespace launcher {

FormDesign mainWindowDesign(const QString &productTitle);
FormDesign menuWindowDesign();
FormDesign closeConfirmationDesign();

// The main window's slogan link caption (with its leading blank).
inline constexpr char16_t SloganCaption[] = u" 让心情不在檬溪，为软件而生！";

} // namespace launcher
