/*
 * Checks the colour-name dialog. OK is enabled only while the name edit has text. AskColorName
 * shows the current name and writes the edited one back only when OK closes the dialog. Answers
 * come from a zero-delay timer that runs once the dialog's modal loop is running.
 */
#include "ColorNameDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(ColorNameDlg, OKOnlyWhileTheNameIsNotEmpty)
{
    TColorNameDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose New Color Name"));
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    dialog.edtInput->setText(QStringLiteral("Sky"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.edtInput->clear();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
}

// Answers the dialog that AskColorName shows once it is up.
void answer(const std::function<void(TColorNameDlg &)> &user)
{
    // A zero-delay timer fires only after control reaches an event loop, here the one
    // AskColorName's modal dialog runs, so the lambda finds the dialog already shown among the
    // top-level widgets.
    QTimer::singleShot(0, [user] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<TColorNameDlg *>(w); dialog && dialog->isVisible())
                user(*dialog);
        }
    });
}

TEST(ColorNameDlg, AskColorNameStoresTheNameOnlyOnOK)
{
    QString name = QStringLiteral("Old");
    QString shown;
    answer([&](TColorNameDlg &d) {
        shown = d.edtInput->text();
        d.edtInput->setText(QStringLiteral("New"));
        d.btnOK->click();
    });
    EXPECT_TRUE(AskColorName(nullptr, name));
    EXPECT_EQ(shown, QStringLiteral("Old"));
    EXPECT_EQ(name, QStringLiteral("New"));

    answer([](TColorNameDlg &d) {
        d.edtInput->setText(QStringLiteral("Other"));
        d.btnCancel->click();
    });
    EXPECT_FALSE(AskColorName(nullptr, name));
    // Cancel leaves the name from the previous OK untouched.
    EXPECT_EQ(name, QStringLiteral("New"));
}

} // namespace
