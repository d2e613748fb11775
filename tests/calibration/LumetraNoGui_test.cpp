#include <gtest/gtest.h>

#include <QLibrary>

namespace {

// A process without a widget application: the wizard has nowhere to show and the call
// returns at once.
TEST(LumetraWithoutWidgets, ShowCalibratorModalReturnsWithoutShowing)
{
    QLibrary library(QStringLiteral(LUMETRA_PATH));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    auto *show = reinterpret_cast<void (*)()>(library.resolve("_ShowCalibratorModal"));
    ASSERT_NE(show, nullptr);
    show();
    show();
    library.unload();
}

} // namespace
