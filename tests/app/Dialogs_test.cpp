/*
 * Exercises the small dialogs: tip of the day, welcome screen, about box, file information, print
 * options, apply-on-open, and area properties. TempHomeTest supplies the temporary folder behind
 * tempPath. The UserInterfaceRecorder collects message boxes and opened URLs instead of showing or
 * opening them. Tests either click widgets or call handler methods directly, then check the
 * options or model objects the dialog was given by reference.
 */
#include "AboutDlg.h"
#include "AppFolders.h"
#include "ApplyOnOpenDlg.h"
#include "DataPacket.h"
#include "FileInfoDlg.h"
#include "Options.h"
#include "PrintOptionsDlg.h"
#include "TempHomeTest.h"
#include "TipsDlg.h"
#include "UserInterfaceRecorder.h"
#include "WelcomeDlg.h"
#include "QORArea.h"
#include "QORAreas.h"
#include "ZonepicPropsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <set>

namespace {

class DialogTest : public tw::test::TempHomeTest
{
protected:
    // Builds a packet with an integer ID field and a memo Comments field, adds one unmodified row
    // per text with IDs counting from 1, writes its CBOR form to tips.dat in the temporary folder,
    // and returns the path.
    QString writeTips(const QStringList &texts)
    {
        tw::TDataPacket packet;
        packet.fields = {{QStringLiteral("ID"), tw::TFieldType::Integer, 0, true},
                         {QStringLiteral("Comments"), tw::TFieldType::Memo, 0, false}};
        qint64 id = 0;
        for (const QString &t : texts)
            packet.rows.append({tw::TRowStatus::Unmodified, {++id, t}});
        const QString path = tempPath(QStringLiteral("tips.dat"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packet.toCbor());
        return path;
    }

    tw::test::ScopedUserInterfaceRecorder ui;
};

// Without setTipsFile the dialog reads its default tips file, and the tip shown is the one at the
// current index.
TEST_F(DialogTest, TipsOfTheShippedFile)
{
    TOptions options;
    TTipsDlg dlg(options);
    dlg.FormShow();
    ASSERT_EQ(dlg.tips().size(), 8);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tip of the Day"));
    EXPECT_EQ(dlg.memTip->toPlainText(), dlg.tips().at(dlg.currentTip()));
}

// The first tip is picked at random. Over 200 shows, the chance that a given tip of three never
// comes first is (2/3)^200, below 1e-35, so all three indexes are expected.
TEST_F(DialogTest, NextTipWrapsAndAnyTipMayComeFirst)
{
    TOptions options;
    TTipsDlg dlg(options);
    dlg.setTipsFile(writeTips({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    std::set<int> first;
    for (int i = 0; i < 200; ++i) {
        dlg.FormShow();
        first.insert(dlg.currentTip());
    }
    EXPECT_EQ(first, (std::set<int>{0, 1, 2}));
    // After the last tip, Next wraps around to index 0 and its text.
    while (dlg.currentTip() != 2)
        dlg.btnNextTipClick();
    dlg.btnNextTipClick();
    EXPECT_EQ(dlg.currentTip(), 0);
    EXPECT_EQ(dlg.memTip->toPlainText(), QStringLiteral("a"));
}

// With a single tip, Next wraps onto that same tip.
TEST_F(DialogTest, OneTipIsAlwaysShown)
{
    TOptions options;
    TTipsDlg dlg(options);
    dlg.setTipsFile(writeTips({QStringLiteral("only")}));
    dlg.FormShow();
    EXPECT_EQ(dlg.memTip->toPlainText(), QStringLiteral("only"));
    dlg.btnNextTipClick();
    EXPECT_EQ(dlg.memTip->toPlainText(), QStringLiteral("only"));
}

TEST_F(DialogTest, MissingOrDamagedTipsFileShowsNoTip)
{
    TOptions options;
    TTipsDlg dlg(options);
    // Three unreadable contents, the first of them empty. Each must leave no tips, an empty memo
    // and a disabled Next button.
    for (const QByteArray &content : {QByteArray(), QByteArray("\xa2garbage", 8), QByteArray(64, '\xff')}) {
        const QString path = tempPath(QStringLiteral("bad.dat"));
        QFile f(path);
        // Truncate makes each pass replace the previous content instead of adding to it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        dlg.setTipsFile(path);
        dlg.FormShow();
        EXPECT_TRUE(dlg.tips().isEmpty());
        EXPECT_TRUE(dlg.memTip->toPlainText().isEmpty());
        EXPECT_FALSE(dlg.btnNextTip->isEnabled());
    }
    // A missing file also shows no tip, and no message is recorded for it.
    dlg.setTipsFile(tempPath(QStringLiteral("missing.dat")));
    dlg.FormShow();
    EXPECT_TRUE(dlg.tips().isEmpty());
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(DialogTest, TipStartupChoiceSetsTheOption)
{
    TOptions options;
    options.ShowTips = false;
    TTipsDlg dlg(options);
    // ShowTips false shows as index 1 of the startup choice.
    EXPECT_EQ(dlg.cbStartupOptions->currentIndex(), 1);
    dlg.cbStartupOptions->setCurrentIndex(0);
    // setCurrentIndex does not emit activated in Qt, so the test emits it, as a user's pick would.
    emit dlg.cbStartupOptions->activated(0);
    EXPECT_TRUE(options.ShowTips);
}

// On a first run the welcome dialog opens no URL in any of the three dialogs shown here. Without
// the tutorials file, the tutorial choice is disabled and its tooltip comes from MissingFileHint,
// naming the expected path. Choice starts at 3, the same value as the sample choice. processEvents
// lets any queued startup work run before openedUrls is checked.
TEST_F(DialogTest, WelcomeChoicesAndFirstRun)
{
    TOptions options;
    options.FirstTimeRun = true;
    {
        // Without the tutorials, their choice cannot be taken and says why, and the
        // first run starts no tutorial program that is not there.
        TWelcomeDlg bare(options, QImage());
        bare.FormShow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui->openedUrls.empty());
        EXPECT_FALSE(bare.rbTutorial->isEnabled());
        EXPECT_EQ(bare.rbTutorial->toolTip(), MissingFileHint(options.Tutorials));
        EXPECT_TRUE(bare.rbTutorial->toolTip().contains(QStringLiteral("Tutorials/index.htm")));
    }
    // Creating an empty file at the tutorials path is enough to enable the tutorial choice and
    // clear its tooltip.
    options.Tutorials = tempPath(QStringLiteral("index.htm"));
    QFile tutorials(options.Tutorials);
    ASSERT_TRUE(tutorials.open(QIODevice::WriteOnly));
    tutorials.close();
    TWelcomeDlg dlg(options, QImage());
    EXPECT_EQ(dlg.Choice, 3);
    dlg.FormShow();
    EXPECT_FALSE(dlg.rbLastImage->isEnabled()); // no recent files
    EXPECT_TRUE(dlg.rbTutorial->isEnabled());
    EXPECT_TRUE(dlg.rbTutorial->toolTip().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->openedUrls.empty());

    // Each radio button maps to a Choice value: start 1, tutorial 4, help 5, sample 3. The last
    // image choice maps to 2.
    const std::pair<QRadioButton *, int> choices[] = {
        {dlg.rbStart, 1}, {dlg.rbTutorial, 4}, {dlg.rbHelp, 5}, {dlg.rbSample, 3}};
    for (const auto &[box, choice] : choices) {
        box->click();
        EXPECT_EQ(dlg.Choice, choice);
    }
    // The box starts checked, so this one click clears ShowWelcomeScreen.
    dlg.chkShowAtStartup->click();
    EXPECT_FALSE(options.ShowWelcomeScreen);

    options.FirstTimeRun = false;
    // A recent file is what enables the last-image choice.
    options.AddRecentFile(tempPath(QStringLiteral("a.qor")));
    TWelcomeDlg later(options, QImage());
    later.FormShow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->openedUrls.empty());
    EXPECT_TRUE(later.rbLastImage->isEnabled());
    later.rbLastImage->click();
    EXPECT_EQ(later.Choice, 2);
}

TEST_F(DialogTest, AboutBox)
{
    // The window title is "About " followed by the name passed in.
    TAboutDlg dlg(QStringLiteral("QOR Huevant"), QStringLiteral("https://www.tintwise.com/"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About QOR Huevant"));
    EXPECT_TRUE(dlg.lblVersion->text().contains(QStringLiteral("2.14.10.06")));
    EXPECT_FALSE(dlg.lblOS->text().isEmpty());
    const QString memory = TAboutDlg::MemoryDescription();
    EXPECT_TRUE(memory.endsWith(QStringLiteral(" KB"))) << qPrintable(memory);
    // The memory figure ends in " KB" and has a group separator: comma, dot, no-break space or
    // narrow no-break space, depending on the locale. The number therefore has at least four
    // digits.
    EXPECT_TRUE(memory.contains(QLatin1Char(',')) || memory.contains(QLatin1Char('.')) ||
                memory.contains(QChar(0x00a0)) || memory.contains(QChar(0x202f)))
        << qPrintable(memory);
    // Activating the link goes through the recorder, so the URL is captured once instead of being
    // opened.
    emit dlg.lblHomePage->linkActivated(QStringLiteral("https://www.tintwise.com/"));
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0], QUrl(QStringLiteral("https://www.tintwise.com/")));
}

TEST_F(DialogTest, FileInfoKeepsEditedAuthorAndComments)
{
    TImageInformation info;
    info.Version = QStringLiteral("2.0");
    info.Author = QStringLiteral("Ann");
    info.Comments = QStringLiteral("first");
    info.Width = 640;
    info.Height = 480;
    TFileInfoDlg dlg(info, QStringLiteral("/pics/house.qor"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("File Info"));
    EXPECT_EQ(dlg.lblVersion->text(), QStringLiteral("2.0"));
    EXPECT_EQ(dlg.lblImageSize->text(), QStringLiteral("640 x 480 pixels"));
    EXPECT_EQ(dlg.lblImageMode->text(), QStringLiteral("24 Bit, RGB"));
    EXPECT_TRUE(dlg.edtFileName->isReadOnly());
    // The author is capped at 30 characters.
    EXPECT_EQ(dlg.edtAuthor->maxLength(), 30);
    dlg.edtAuthor->setText(QStringLiteral("Bob"));
    // The comments memo keeps only 255 of the 300 characters given to setPlainText.
    dlg.memComments->setPlainText(QString(300, QLatin1Char('c')));
    EXPECT_EQ(dlg.memComments->toPlainText().size(), 255);
    // OK copies the edited author and comments into Information and accepts the dialog.
    dlg.btnOKClick();
    EXPECT_EQ(dlg.Information.Author, QStringLiteral("Bob"));
    EXPECT_EQ(dlg.Information.Comments, QString(255, QLatin1Char('c')));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(DialogTest, PrintOptions)
{
    TPrintOptionsDlg dlg;
    // Actual size is checked by default, matching FitToPage false.
    EXPECT_TRUE(dlg.rbActualSize->isChecked());
    EXPECT_FALSE(dlg.PrintOptions.FitToPage);
    dlg.rbFitToPage->setChecked(true);
    dlg.chkCenterOnPage->setChecked(true);
    dlg.btnOK->click();
    EXPECT_TRUE(dlg.PrintOptions.FitToPage);
    EXPECT_TRUE(dlg.PrintOptions.CenterOnPage);
}

TEST_F(DialogTest, ApplyOnOpenRemembersTheAnswerOnlyWhenAsked)
{
    struct Case
    {
        bool remember;
        bool yes;
        int result;
        int option;
    };
    // Each case is remember, yes, expected result and expected option. With remember off,
    // ApplyOnOpen stays -1. With it on, Yes stores 1 and No stores 0.
    const Case cases[] = {{false, true, mrYes, -1}, {true, true, mrYes, 1}, {true, false, mrNo, 0}, {false, false, mrNo, -1}};
    for (const Case &c : cases) {
        TOptions options;
        options.ApplyOnOpen = -1;
        TApplyOnOpenDlg dlg(options);
        dlg.chkRemember->setChecked(c.remember);
        (c.yes ? dlg.btnYes : dlg.btnNo)->click();
        EXPECT_EQ(dlg.result(), c.result);
        EXPECT_EQ(options.ApplyOnOpen, c.option);
    }
    TOptions options;
    options.ApplyOnOpen = -1;
    TApplyOnOpenDlg dlg(options);
    dlg.chkRemember->setChecked(true);
    // Rejecting the dialog counts as No and, with remember on, stores 0.
    dlg.reject(); // Escape is No
    EXPECT_EQ(dlg.result(), mrNo);
    EXPECT_EQ(options.ApplyOnOpen, 0);
}

// The last field of each item is the ID the material combo keeps as its item data, as the checks
// on currentData show.
QList<TMaterialItem> materials()
{
    return {{QStringLiteral("Walls"), 0, QIcon(), 10},
            {QStringLiteral("Paint"), 1, QIcon(), 11},
            {QStringLiteral("Brick"), 1, QIcon(), 12}};
}

TEST_F(DialogTest, AreaPropertiesShowAndKeepTheEdits)
{
    TQORAreas areas;
    TQORArea &area = areas.Add();
    area.SetChannelName(QStringLiteral("Wall"));
    area.SetComments(QStringLiteral("north side"));
    area.SetOriginalMaterialName(QStringLiteral("Sunset 12"));
    area.SetSphereID(12);
    // The area's own material, 12, is shown even though 11 is passed as the current one.
    TZonepicPropsDlg dlg(areas, area.id(), materials(), 11);
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(dlg.PageControl1->tabText(0), QStringLiteral("Properties"));
    EXPECT_EQ(dlg.PageControl1->tabText(1), QStringLiteral("Comments"));
    EXPECT_EQ(dlg.edtName->text(), QStringLiteral("Wall"));
    EXPECT_EQ(dlg.edtColorInfo->text(), QStringLiteral("Sunset 12"));
    EXPECT_TRUE(dlg.edtColorInfo->isReadOnly());
    EXPECT_EQ(dlg.memComments->toPlainText(), QStringLiteral("north side"));
    EXPECT_EQ(dlg.cbMaterial->currentData().toInt(), 12);

    dlg.edtName->setText(QStringLiteral("South wall"));
    // As in the file information dialog, the comments are cut to 255 characters when OK copies
    // them into the area.
    dlg.memComments->setPlainText(QString(400, QLatin1Char('x')));
    // Index 0 is the item with ID 10, which OK stores as the area's material.
    dlg.cbMaterial->setCurrentIndex(0);
    dlg.btnOKClick();
    EXPECT_EQ(area.GetChannelName(), QStringLiteral("South wall"));
    EXPECT_EQ(area.GetComments(), QString(255, QLatin1Char('x')));
    EXPECT_EQ(area.GetSphereID(), 10);
}

TEST_F(DialogTest, AreaPropertiesMaterialChoice)
{
    struct Case
    {
        int sphereId;
        int current;
        int shown; // material id selected, -1 for none
    };
    // Each case is the area's material, the current material and the expected selection. With no
    // material, the area falls back to the current one if it is in the list (11), otherwise
    // nothing is selected. A known material of the area wins (12). An unknown one (77) selects
    // nothing, even though the current 10 is valid.
    const Case cases[] = {{-1, 11, 11}, {-1, 99, -1}, {12, 10, 12}, {77, 10, -1}};
    for (const Case &c : cases) {
        TQORAreas areas;
        TQORArea &area = areas.Add();
        area.SetSphereID(c.sphereId);
        TZonepicPropsDlg dlg(areas, area.id(), materials(), c.current);
        dlg.FormShow();
        EXPECT_EQ(dlg.cbMaterial->currentIndex() >= 0 ? dlg.cbMaterial->currentData().toInt() : -1, c.shown)
            << c.sphereId << " " << c.current;
        dlg.btnOKClick();
        // No material selected: the area's material becomes -1.
        EXPECT_EQ(area.GetSphereID(), c.shown);
    }
}

TEST_F(DialogTest, AreaPropertiesOfARemovedAreaChangeNothing)
{
    TQORAreas areas;
    TQORArea &area = areas.Add();
    const auto id = area.id();
    // The dialog is given the area's ID rather than a reference, so clearing the areas before
    // showing it leaves OK with nothing to change, yet it still accepts.
    TZonepicPropsDlg dlg(areas, id, materials(), 10);
    areas.Clear();
    dlg.FormShow();
    dlg.btnOKClick();
    EXPECT_EQ(areas.FindById(id), nullptr);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

} // namespace
