/*
 * Builds a borderless popup: a sunken frame holding a picture label and a "Close Window" label,
 * sized to its contents. Both labels are watched by the dialog's own event filter. A left-button
 * release on either one accepts the dialog, and "Close Window" is underlined while the pointer is
 * over it. Losing activation while shown also accepts, so clicking elsewhere dismisses it.
 */
#include "NoMixwell.h"

#include "Branding.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TNoMixwell::TNoMixwell(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("NoMixwell"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    // With no Branding object the picture label stays empty and only "Close Window" shows.
    if (Branding)
        Image1->setPixmap(QPixmap::fromImage(Branding->noMixwellPicture()));
    lblClose = new QLabel(QStringLiteral("Close Window"), panel);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setCursor(Qt::PointingHandCursor);
    lblClose->setAlignment(Qt::AlignRight);
    layout->addWidget(Image1);
    layout->addWidget(lblClose);
    for (QLabel *label : {Image1, lblClose})
        label->installEventFilter(this);
    // A fixed size constraint makes the dialog take the layout's size hint and keeps it from being
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TNoMixwell::event(QEvent *event)
{
    // The isVisible check limits this to the popup while it is shown, so only deactivation of the
    // visible popup accepts it.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        accept();
    return QDialog::event(event);
}

bool TNoMixwell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblClose && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QFont font = lblClose->font();
        font.setUnderline(event->type() == QEvent::Enter);
        lblClose->setFont(font);
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Returning true consumes the release, so the label does not also process it.
        accept();
        return true;
    }
    // Enter and Leave on lblClose fall through to here after the underline changes, so they are
    // not consumed.
    return QDialog::eventFilter(watched, event);
}
