#pragma once

// The kit's combo box and single-line edit box.

#include <QComboBox>
#include <QLineEdit>

namespace launcher {

class ComboboxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboboxEx(QWidget *parent = nullptr);
    int selectedIndex() const { return currentIndex(); }
};

class EditboxEx : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditboxEx(QWidget *parent = nullptr);
};

} // namespace launcher
