#include "DownloadCopyEngine.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace tw;

// The rows a download read wait in a file that no name leads to, so nothing is left
// in the folder whatever ends the process, and they come back as they were read:
// types, empty values and all.
TEST(DownloadRows, RowsWaitInAnUnnamedFileAndComeBackAsRead)
{
    QTemporaryDir dir;
    TDownloadRows staged(dir.path());
    TRemoteRows colours;
    colours.fields = {QStringLiteral("ColorID"), QStringLiteral("ColorName"), QStringLiteral("ModifiedDate"),
                      QStringLiteral("GamutWarning")};
    colours.rows = {{qint64(1), QStringLiteral("Sienna"), QDateTime(QDate(2024, 5, 1), QTime(10, 0)), true},
                    {qint64(2), QVariant(QMetaType::fromType<QString>()), QVariant(), false}};
    TRemoteRows categories;
    categories.fields = {QStringLiteral("CategoryID")};
    categories.rows = {{qint64(7)}};
    staged.add(0, TDownloadRows::keyOf(QVariant()), categories);
    staged.add(4, TDownloadRows::keyOf(qint64(1000)), colours);

    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(staged.contains(4, TDownloadRows::keyOf(qint64(1000))));
    EXPECT_FALSE(staged.find(4, qint64(1001)).has_value());
    const std::optional<TRemoteRows> back = staged.find(4, qint64(1000));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->fields, colours.fields);
    ASSERT_EQ(back->rows.size(), colours.rows.size());
    for (size_t r = 0; r < colours.rows.size(); ++r)
        for (int c = 0; c < colours.fields.size(); ++c) {
            SCOPED_TRACE(testing::Message() << r << ":" << c);
            EXPECT_EQ(back->rows[r].at(c), colours.rows[r].at(c));
            EXPECT_EQ(back->rows[r].at(c).isNull(), colours.rows[r].at(c).isNull());
            EXPECT_EQ(back->rows[r].at(c).metaType(), colours.rows[r].at(c).metaType());
        }
    EXPECT_EQ(staged.find(0, QVariant())->rows, categories.rows);
}

} // namespace
