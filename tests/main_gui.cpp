// Test main for window tests: a QApplication, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run by hand as under CTest: no update server, no power actions.
    if (!qEnvironmentVariableIsSet("KESTRELMARCH_UPDATE_SERVER"))
        qputenv("KESTRELMARCH_UPDATE_SERVER", "");
    qputenv("KESTRELMARCH_NO_POWER", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
