/*
 * Limits the notes editor by checking its line count and remaining length before a typed key or a
 * paste reaches QPlainTextEdit.
 */
#include "ReportMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

TReportMemo::TReportMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TReportMemo::room() const
{
    const QTextCursor cursor = textCursor();
    const int selected = int(cursor.selectionEnd() - cursor.selectionStart());
    // Selected characters will be replaced, so they count as free: 470 characters with 5 selected
    // leave 480 - 465 = 15.
    return MaxLength - (int(toPlainText().size()) - selected);
}

void TReportMemo::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Counts text blocks, which are lines ended by Enter; wrapped display lines inside one block
    // do not add to it.
    const int lines = document()->blockCount();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (lines >= 8 || room() < 1) {
            event->accept();
            return;
        }
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        if (lines >= 9 || room() < int(event->text().size())) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TReportMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    const int space = room();
    if (space <= 0)
        return;
    // Pasted text longer than the room is cut to fit, and a selection being replaced adds to that
    // room.
    insertPlainText(source->text().left(space));
}
