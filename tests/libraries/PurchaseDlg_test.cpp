/*
 * Tests the purchase dialog's links and its frameless popup. Each test installs a user-interface
 * recorder, so link clicks add to its openedUrls list instead of opening anything, and then reads
 * the dialog's widgets directly. The fixture builds a branding object from the binary folder
 * before each test and points the global Branding at it, so the dialog's captions come from that
 * brand.
 */
#include "Branding.h"
#include "NoMixwell.h"
#include "Options.h"
#include "PurchaseDlg.h"
#include "Registry.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

namespace {

using tw::test::ScopedUserInterfaceRecorder;

class PurchaseDlgTest : public tw::test::TempHomeTest
{
protected:
    // The base set-up runs first, and the global pointer is set only after the fixture owns the
    // object it borrows.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        brand = std::make_unique<TBranding>(QStringLiteral(TW_BIN_DIR));
        Branding = brand.get();
    }
    // Undoes SetUp in reverse order: Branding is cleared before the object it points at is
    // destroyed, and the base tear-down runs last.
    void TearDown() override
    {
        Branding = nullptr;
        brand.reset();
        TempHomeTest::TearDown();
    }
    // Only a left-button release is sent, at (2, 2) inside the widget, with its screen position
    // mapped from the same point. The assertions after each click show that the labels act on the
    // release alone.
    static void click(QWidget *widget)
    {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    // Owns the brand for one test; Branding only borrows it.
    std::unique_ptr<TBranding> brand;
};

TEST_F(PurchaseDlgTest, LinksOpenTheBrandsAddressesAndTheAffiliatePage)
{
    ScopedUserInterfaceRecorder recorder;
    TPurchaseDlg dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Purchase Materials"));
    EXPECT_FALSE(dialog.lblLine1->isHidden());
    EXPECT_EQ(dialog.lblLine1->text(), Branding->GetLink1Caption());
    EXPECT_EQ(dialog.lblLine1->textFormat(), Qt::PlainText);
    click(dialog.lblLine1);
    click(dialog.lblLine2);
    click(dialog.fcLabel3);
    // Asserted so that the indexing below stays within the list. URLs are recorded in click order,
    // so index 0 belongs to lblLine1.
    ASSERT_EQ(recorder->openedUrls.size(), 3u);
    EXPECT_EQ(recorder->openedUrls[0], QUrl(QStringLiteral("https://www.tintwise.com/")));
    EXPECT_EQ(recorder->openedUrls[1], QUrl(QStringLiteral("https://www.tintwise.com/colorcharts/")));
    EXPECT_EQ(recorder->openedUrls[2], QUrl(QStringLiteral("https://www.tintwise.com/affiliates/affiliates.htm")));
}

TEST_F(PurchaseDlgTest, AffiliateHostIsASettingAndEmptyAddressesOpenNothing)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey(), true));
        registry.WriteString(QStringLiteral("AffiliateHost"), QStringLiteral("https://affiliates.example/"));
    }
    // The stored host is read at call time, and the fixed path /affiliates/affiliates.htm is
    // appended to it.
    EXPECT_EQ(TPurchaseDlg::AffiliatePage(), QUrl(QStringLiteral("https://affiliates.example/affiliates/affiliates.htm")));

    // Empty text gives an empty URL. A plain path becomes a file URL, and a full address passes
    // through unchanged.
    EXPECT_TRUE(TPurchaseDlg::LinkUrl(QString()).isEmpty());
    EXPECT_EQ(TPurchaseDlg::LinkUrl(QStringLiteral("/opt/x/index.html")), QUrl::fromLocalFile(QStringLiteral("/opt/x/index.html")));
    EXPECT_EQ(TPurchaseDlg::LinkUrl(QStringLiteral("https://x.example/a")), QUrl(QStringLiteral("https://x.example/a")));

    ScopedUserInterfaceRecorder recorder;
    TPurchaseDlg dialog(nullptr);
    // An action that carries the empty URL records nothing when it is triggered.
    dialog.URL1->setData(TPurchaseDlg::LinkUrl(QString()));
    dialog.URL1->trigger();
    EXPECT_TRUE(recorder->openedUrls.empty());
}

TEST_F(PurchaseDlgTest, PopupClosesOnAClickOnItsPictureOrLabelAndOnDeactivation)
{
    // Way 0 clicks the picture, way 1 clicks the close label, and way 2 sends a window
    // deactivation; each way must accept the popup and hide it.
    for (int way = 0; way < 3; ++way) {
        TNoMixwell popup(nullptr);
        EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(popup.Image1->pixmap().isNull());
        popup.show();
        if (way == 0) {
            click(popup.Image1);
        } else if (way == 1) {
            click(popup.lblClose);
        } else {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&popup, &deactivate);
        }
        // Streaming way names the route that failed in the test output.
        EXPECT_EQ(popup.result(), QDialog::Accepted) << way;
        EXPECT_FALSE(popup.isVisible()) << way;
    }
}

} // namespace
