/*
 * Finds the labels of a window that are smaller than their content needs. It checks the current
 * state first, then each non-current page of every stacked widget, flushing layout requests before
 * each check so the geometry matches the page shown. The reports are joined and duplicates
 * dropped, since a label outside the stacks is reported once per page visited.
 */
#include "CutLabels.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>

namespace {

// Lays out what a page switch or a show asked for, as the event loop does before a paint.
void settleLayouts()
{
    // Handling one layout request can post more, for parents or children, so the flush is
    // repeated; ten rounds bound it.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString describe(const QWidget &window, const QLabel &label, QSize size, QSize needed)
{
    // Uses the first six space-separated words of the text, or the object name for a label that
    // shows only a picture.
    const QString name =
        label.text().isEmpty() ? label.objectName() : label.text().section(QLatin1Char(' '), 0, 5);
    return QStringLiteral("%1 \"%2\": %3x%4 of %5x%6")
        .arg(QLatin1String(window.metaObject()->className()), name)
        .arg(size.width())
        .arg(size.height())
        .arg(needed.width())
        .arg(needed.height());
}

QStringList cutLabelsShowing(QWidget &window)
{
    QStringList cut;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        // Skips labels hidden within the window and labels with neither text nor picture.
        if (!label->isVisibleTo(&window) || (label->text().isEmpty() && label->pixmap().isNull()))
            continue;
        // Word-wrapped labels are checked only in height, at their current width. Other labels are
        // checked against minimumSizeHint in both dimensions. Labels with scaled contents are
        // skipped, because they stretch their picture to whatever size they have.
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() < needed)
                cut.append(describe(window, *label, label->size(), QSize(label->width(), needed)));
        } else if (!label->hasScaledContents()) {
            const QSize needed = label->minimumSizeHint();
            if (label->width() < needed.width() || label->height() < needed.height())
                cut.append(describe(window, *label, label->size(), needed));
        }
    }
    return cut;
}

} // namespace

QStringList CutLabels(QWidget &window)
{
    settleLayouts();
    QStringList cut = cutLabelsShowing(window);
    for (QStackedWidget *stack : window.findChildren<QStackedWidget *>()) {
        const int current = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            if (page == current)
                continue;
            stack->setCurrentIndex(page);
            settleLayouts();
            cut += cutLabelsShowing(window);
        }
        // Puts back the page the stack showed before the loop.
        stack->setCurrentIndex(current);
        settleLayouts();
    }
    cut.removeDuplicates();
    return cut;
}
