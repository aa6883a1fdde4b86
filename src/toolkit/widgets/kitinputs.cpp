/*
 * Hands the parent widget on to the Qt base classes.
 */
#include "toolkit/widgets/kitinputs.h"

namespace launcher {

ComboboxEx::ComboboxEx(QWidget *parent) : QComboBox(parent) {}

EditboxEx::EditboxEx(QWidget *parent) : QLineEdit(parent) {}

} // namespace launcher
