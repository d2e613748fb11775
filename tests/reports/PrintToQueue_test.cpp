// Every print of the reports and the picture on a real CUPS queue of a private scheduler:
// a job reaches the queue, and a queue that refuses it (rejecting, or removed while the
// print dialog was open) is reported in the program's words.
#include "ClientDataSet.h"
#include "ColorChipDlg.h"
#include "ColorManager.h"
#include "MessageDlg.h"
#include "CupsServer.h"
#include "PicturePrinting.h"
#include "Printer.h"
#include "ReportFormV2.h"
#include "UserInterfaceRecorder.h"

#include <QAction>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace {

QString code(int i)
{
    QString c;
    TColorManager::TColortoQOR(TColor::fromRgb(30 + 35 * i, 180 - 25 * i, 90 + 15 * i), c, true);
    return c;
}

QImage picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(200, 180, 150));
    return image;
}

enum class Queue { Accepting, Rejecting, RemovedDuringTheDialog };

// One print path as the user takes it: the print dialog (scripted), then the job.
struct TPrintPath
{
    // The words the program uses for what it prints.
    QString document;
    std::function<void()> print;
};

class PrintToQueue : public ::testing::TestWithParam<std::tuple<int, Queue>>
{
protected:
    void SetUp() override
    {
        if (!cups.isRunning())
            GTEST_SKIP() << cups.error().toStdString();
        ASSERT_TRUE(cups.addQueue(QStringLiteral("q1"))) << cups.error().toStdString();
        // A printer of this scheduler, as the program makes its own on first use.
        previous = SetPrinter(nullptr);
        ui->onPrintDialog = [this](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("q1"));
            ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
            if (std::get<1>(GetParam()) == Queue::RemovedDuringTheDialog) {
                ASSERT_TRUE(cups.removeQueue(QStringLiteral("q1"))) << cups.error().toStdString();
            }
        };
        if (std::get<1>(GetParam()) == Queue::Rejecting) {
            ASSERT_TRUE(cups.rejectJobs(QStringLiteral("q1"))) << cups.error().toStdString();
        }
    }

    void TearDown() override
    {
        report.reset();
        chips.reset();
        SetPrinter(std::move(previous));
    }

    TPrintPath path(int index)
    {
        switch (index) {
        case 0:
            // As the main window's File > Print does after its options.
            return {QStringLiteral("The picture"), [this] {
                        ui->printAnswers.push_back(true);
                        guarded([] {
                            if (userInterface().printDialog(nullptr, *Printer()))
                                Utils::PrintGraphic(QStringLiteral("House"), picture(), TPrintOptions{true, false});
                        });
                    }};
        case 1:
            return {QStringLiteral("The report"), [this] {
                        showReport();
                        ui->printAnswers.push_back(true);
                        report->PrintPrint->trigger();
                        EXPECT_FALSE(report->Printing());
                    }};
        case 2:
            return {QStringLiteral("The PostScript report"), [this] {
                        showReport();
                        ui->printAnswers.push_back(true);
                        report->PrintPostscript->trigger();
                        EXPECT_FALSE(report->Printing());
                    }};
        default:
            return {QStringLiteral("The harmony report"), [this] {
                        chips = std::make_unique<TColorChipDlg>(nullptr, picture());
                        chips->AppendRow(QStringLiteral("Area 1"), QString(), code(0), QStringLiteral("Chart 1"));
                        chips->cdsReportData().First();
                        chips->show();
                        ASSERT_TRUE(QTest::qWaitFor([&] { return chips->cdsMaster() != nullptr; }));
                        ui->printAnswers.push_back(true);
                        chips->PrintPrint->trigger();
                    }};
        }
    }

    void showReport()
    {
        report = std::make_unique<TReportFormV2>(nullptr, picture(), QStringLiteral("/home/user/House.qor"));
        for (int i = 0; i < 3; ++i)
            report->Model().AppendRow(QStringLiteral("Area %1").arg(i + 1), QStringLiteral("Satin"), code(i),
                                      QString(), QStringLiteral("Chart %1").arg(i + 1));
        report->Model().cdsReportData().First();
        report->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(report.get()));
        report->PageControl1->setCurrentWidget(report->tsPreview);
    }

    tw::test::TCupsServer cups;
    tw::test::ScopedUserInterfaceRecorder ui;
    std::unique_ptr<QPrinter> previous;
    std::unique_ptr<TReportFormV2> report;
    std::unique_ptr<TColorChipDlg> chips;
};

TEST_P(PrintToQueue, AJobReachesTheQueueOrTheUserIsTold)
{
    const TPrintPath print = path(std::get<0>(GetParam()));
    print.print();
    switch (std::get<1>(GetParam())) {
    case Queue::Accepting:
        EXPECT_TRUE(ui->messages.empty()) << ui->messages.front().text.toStdString();
        // One page: one job, also for the raw PostScript print.
        EXPECT_EQ(cups.jobCount(QStringLiteral("q1")), 1);
        break;
    case Queue::Rejecting:
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text.toStdString(),
                  QStringLiteral("%1 could not be sent to the printer \"q1\": Destination \"q1\" is not accepting jobs.")
                      .arg(print.document)
                      .toStdString());
        EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
        EXPECT_EQ(cups.jobCount(QStringLiteral("q1")), 0);
        break;
    case Queue::RemovedDuringTheDialog:
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text.toStdString(),
                  QStringLiteral("%1 could not be sent to the printer \"q1\": The printer or class does not exist.")
                      .arg(print.document)
                      .toStdString());
        break;
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Queue>> &info)
{
    static const char *const paths[] = {"Picture", "Report", "PostScriptReport", "HarmonyReport"};
    static const char *const queues[] = {"Accepting", "Rejecting", "Removed"};
    return std::string(paths[std::get<0>(info.param)]) + queues[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryPath, PrintToQueue,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(Queue::Accepting, Queue::Rejecting,
                                                              Queue::RemovedDuringTheDialog)),
                         caseName);

// Qt's engine drops the scheduler's answer, so the program submits what Qt painted
// itself, with the options Qt's engine would have sent. Printed once through Qt's engine
// and once through the program with the same settings, the scheduler holds the same
// job attributes for both: the options the program sends have not drifted from Qt's.
// (The test queue has no duplex unit: Qt keeps such a printer one-sided.)
struct TPrintSettings
{
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    int copies;
    bool collate;
};

class JobOptions : public ::testing::TestWithParam<TPrintSettings>
{
};

TEST_P(JobOptions, AreTheOnesQtsEngineSends)
{
    tw::test::TCupsServer cups;
    if (!cups.isRunning())
        GTEST_SKIP() << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("q1"))) << cups.error().toStdString();
    const TPrintSettings settings = GetParam();
    const auto setUp = [&](QPrinter &printer) {
        printer.setPrinterName(QStringLiteral("q1"));
        printer.setPageSize(QPageSize(settings.paper));
        printer.setPageOrientation(settings.orientation);
        printer.setCopyCount(settings.copies);
        printer.setCollateCopies(settings.collate);
        printer.setDocName(QStringLiteral("House"));
    };
    const auto paint = [](QPrinter &printer) {
        QPainter painter(&printer);
        painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
    };
    {
        QPrinter byQt(QPrinter::HighResolution);
        setUp(byQt);
        ASSERT_EQ(byQt.outputFormat(), QPrinter::NativeFormat);
        paint(byQt);
    }
    {
        QPrinter byProgram(QPrinter::HighResolution);
        setUp(byProgram);
        SendPrintJob(byProgram, byProgram, QStringLiteral("The picture"), paint);
    }
    const auto jobs = cups.jobAttributes(QStringLiteral("q1"));
    ASSERT_EQ(jobs.size(), 2);
    // What differs from one job to the next whoever submits it; Qt's engine names the
    // document after its temporary file.
    static const QByteArrayList perJob{"job-id", "job-uri", "job-uuid", "job-more-info", "document-name-supplied",
                                       "job-printer-up-time", "time-at-creation",
                                       "time-at-processing", "time-at-completed", "date-time-at-creation",
                                       "date-time-at-processing", "date-time-at-completed", "job-state",
                                       "job-state-reasons", "job-state-message", "job-k-octets",
                                       "job-printer-state-message", "job-printer-state-reasons"};
    QMap<QByteArray, bool> names;
    for (const auto &job : jobs) {
        for (const QByteArray &name : job.keys())
            names.insert(name, true);
    }
    for (const QByteArray &name : names.keys()) {
        if (!perJob.contains(name))
            EXPECT_EQ(jobs[1].value(name).toStdString(), jobs[0].value(name).toStdString()) << name.toStdString();
    }
    // The settings themselves reached the scheduler.
    EXPECT_EQ(jobs[1].value("job-name"), "House");
    EXPECT_EQ(jobs[1].value("media"), QPageSize(settings.paper).key().toLatin1());
    EXPECT_EQ(jobs[1].value("copies"), settings.copies > 1 ? QByteArray::number(settings.copies) : QByteArray());
    EXPECT_EQ(jobs[1].value("Collate"), settings.copies > 1 && settings.collate ? "true" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, JobOptions,
    ::testing::Values(TPrintSettings{QPageSize::Letter, QPageLayout::Portrait, 1, false},
                      TPrintSettings{QPageSize::A4, QPageLayout::Landscape, 2, true},
                      TPrintSettings{QPageSize::A5, QPageLayout::Landscape, 3, false}));

} // namespace
