/*
 * Declares separate button classes over QPushButton, so code and style sheets can tell the kinds
 * apart by class. Painting and clicking stay Qt's own.
 */
#pragma once

// The push buttons that differ from Qt's only in their defaults.

#include <QPushButton>
#include <QString>

namespace launcher {

class SuperBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit SuperBtn(QWidget *parent = nullptr);
    // The caption is the button's own text, not a second copy, so setText() changes it too.
    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
};

class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr);
};

class ButtonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit ButtonEx(QWidget *parent = nullptr);
};

class SuperbuttonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit SuperbuttonEx(QWidget *parent = nullptr);
};

class ImagebuttonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit ImagebuttonEx(QWidget *parent = nullptr);
};

} // namespace launcher
