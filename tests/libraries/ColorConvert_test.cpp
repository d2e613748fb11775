/*
 * Exercises the colour-conversion frame by typing into its R, G, B and HTML edits. It checks that
 * the other edits, the result panel and the result code all follow, and that the code reaches the
 * clipboard. Each test builds and shows its own frame. codeOf takes the expected code straight
 * from the colour manager, so the frame is checked against that same conversion.
 */
#include "frmColorConvert.h"

#include "ColorManager.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QClipboard>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QString codeOf(int R, int G, int B)
{
    QString code;
    TColorManager::RGBtoQOR(R, G, B, code, true);
    return code;
}

void typeInto(QWidget *edit, const char *keys)
{
    // Focus first, then select all, so the typed keys replace the edit's content instead of being
    // appended; a spin box and a line edit select their text through different calls.
    edit->setFocus();
    if (auto *spin = qobject_cast<QSpinBox *>(edit))
        spin->selectAll();
    else
        static_cast<QLineEdit *>(edit)->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(keys));
}

// The code shown and copied at the start is black's, the colour the page shows.
TEST(ColorConvert, StartsBlackWithBlacksCodeAndCopiesIt)
{
    TfrmColorConvert frame;
    frame.show();
    EXPECT_EQ(frame.edtR->text(), "0");
    EXPECT_EQ(frame.edtG->text(), "0");
    EXPECT_EQ(frame.edtB->text(), "0");
    EXPECT_EQ(frame.edtHTML->text(), "000000");
    EXPECT_EQ(frame.edtResult->text(), codeOf(0, 0, 0));
    EXPECT_NE(frame.edtResult->text(), codeOf(255, 255, 255));
    EXPECT_EQ(frame.GetResultColor().value(), 0);
    EXPECT_EQ(frame.pnlResult->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_TRUE(frame.edtResult->isReadOnly());
    EXPECT_EQ(frame.edtHTML->maxLength(), 6);
    EXPECT_EQ(frame.edtR->maximum(), 255);
    EXPECT_TRUE(frame.btnApply->isDefault());
    QApplication::clipboard()->clear();
    ASSERT_TRUE(frame.btnCopy->isEnabled());
    QTest::mouseClick(frame.btnCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), codeOf(0, 0, 0));
}

// A short HTML text is read padded on the left; the edit keeps what was typed.
TEST(ColorConvert, TypedHtmlIsReadPaddedAndKeptAsTyped)
{
    TfrmColorConvert frame;
    frame.show();
    typeInto(frame.edtHTML, "f");
    EXPECT_EQ(frame.edtHTML->text(), "f");
    EXPECT_EQ(frame.edtR->text(), "0");
    EXPECT_EQ(frame.edtG->text(), "0");
    EXPECT_EQ(frame.edtB->text(), "15");
    // The colour value keeps blue in the high byte: B = 15 gives 0x0F0000.
    EXPECT_EQ(frame.GetResultColor().value(), 0x0F0000);
    EXPECT_EQ(frame.pnlResult->palette().color(QPalette::Window), QColor(0, 0, 15));
    EXPECT_EQ(frame.edtResult->text(), codeOf(0, 0, 15));
    // The next keys still fit.
    QTest::keyClicks(frame.edtHTML, QStringLiteral("f0a0z"));
    // 'f0a0' fits the six-character limit after the earlier 'f'; 'z' is not a hex digit and is
    // dropped, leaving ff0a0, read padded as 0ff0a0: G = 0xF0 = 240, B = 0xA0 = 160.
    EXPECT_EQ(frame.edtHTML->text(), "ff0a0");
    EXPECT_EQ(frame.edtG->text(), "240");
    EXPECT_EQ(frame.edtB->text(), "160");
}

TEST(ColorConvert, RgbKeystrokesAboveByteRangeAreRefused)
{
    struct Case
    {
        const char *keys;
        const char *kept;
        const char *html;
    };
    // Each case types into R: a key that would take the value past 255, or a letter, is refused,
    // so 256 keeps 25 (HTML 19), 999 keeps 99 (HTML 63) and a7 keeps 7.
    const Case cases[] = {
        {"256", "25", "190000"}, {"255", "255", "FF0000"}, {"999", "99", "630000"}, {"a7", "7", "070000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        TfrmColorConvert frame;
        frame.show();
        typeInto(frame.edtR, c.keys);
        EXPECT_EQ(frame.edtR->text(), QLatin1String(c.kept));
        EXPECT_EQ(frame.edtHTML->text().toUpper(), QLatin1String(c.html));
        EXPECT_EQ(frame.edtResult->text(), codeOf(frame.edtR->text().toInt(), 0, 0));
    }
}

TEST(ColorConvert, EachChannelLandsInItsByteAndTheCodeFollows)
{
    TfrmColorConvert frame;
    frame.show();
    typeInto(frame.edtR, "18");
    typeInto(frame.edtG, "52");
    typeInto(frame.edtB, "86");
    EXPECT_EQ(frame.edtHTML->text().toUpper(), "123456");
    // 18, 52 and 86 are 0x12, 0x34 and 0x56, so the HTML text reads 123456 in R, G, B order, while
    // the colour value reads 0x563412 with red in the low byte.
    EXPECT_EQ(frame.GetResultColor().value(), 0x563412);
    EXPECT_EQ(frame.edtResult->text(), codeOf(18, 52, 86));
    // An emptied edit counts as 0.
    frame.edtG->clear();
    EXPECT_EQ(frame.edtHTML->text().toUpper(), "120056");
}

TEST(ColorConvert, CopyPutsTheCodeOnTheClipboard)
{
    TfrmColorConvert frame;
    frame.show();
    typeInto(frame.edtHTML, "c04040");
    ASSERT_TRUE(frame.EditCopy1->isEnabled());
    // The edit-copy action copies the same code as the Copy button.
    frame.EditCopy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), codeOf(0xC0, 0x40, 0x40));
}

} // namespace
