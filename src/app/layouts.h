#pragma once

#include "platform/form.h"

namespace launcher {

FormSpec mainWindowSpec(const QString &productTitle);
FormSpec menuWindowSpec();
FormSpec closeConfirmationSpec();

// The main window's slogan link caption (with its leading blank).
inline constexpr char16_t SloganCaption[] = u" 让心情不在檬溪，为软件而生！";

} // namespace launcher
