#pragma once

#include <QPlainTextEdit>

// The report's notes: at most 480 characters (typed or pasted) and nine text lines.
// Enter is refused from the eighth line on and other typed characters from the ninth;
// Backspace and Delete always work, so a full memo can still be shortened.
class TReportMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MaxLength = 480;

    explicit TReportMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Characters that may still be added in place of the selection.
    int room() const;
};
