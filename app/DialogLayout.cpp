/*
 * Helpers for building dialogs: a right-aligned button row, and a length limit for plain-text
 * memos.
 */
#include "DialogLayout.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    bool first = true;
    for (QPushButton *button : buttons) {
        // Setting the flag on every button clears it on all but the first, overriding any default
        // set earlier.
        button->setDefault(first);
        first = false;
        row->addWidget(button);
    }
    return row;
}

void limitLength(QPlainTextEdit *memo, int maxLength)
{
    // Trimming the text emits textChanged again, but the text is then within the limit, so the
    // handler stops. setPlainText resets the cursor, so the cursor is moved back to the end.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        if (text.size() > maxLength) {
            memo->setPlainText(text.left(maxLength));
            memo->moveCursor(QTextCursor::End);
        }
    });
}
