// A widget application over a throw-away data folder for the live-view tests. Tests built
// with OMD_TEST_OWN_TMPDIR keep their temporary files in that folder too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
#ifdef OMD_TEST_OWN_TMPDIR
    qputenv("TMPDIR", root.path().toLocal8Bit());
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
