#pragma once

#include <initializer_list>

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;

// The row of buttons at the foot of a dialog, right-aligned; the first is the default.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons);

// Keeps a memo to at most `maxLength` characters as the user types or pastes.
void limitLength(QPlainTextEdit *memo, int maxLength);
