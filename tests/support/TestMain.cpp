/*
 * Implements the shared test main. It makes a temporary data root and points the environment into
 * it, then makes the application, runs the tests and calls the option hooks in a fixed order. The
 * folder is removed when root goes out of scope at the end of main.
 */
#include "tests/support/TestMain.h"

#include "tests/support/PrivateDataRoot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace omdtest {

namespace {
// Set once in main and read back by DataRoot.
QString g_root;
}

TestMainOptions& MainOptions() {
    // A function-local static, so TestMainSetup objects in any file can reach it during static
    // initialisation, whatever order those objects are made in.
    static TestMainOptions options;
    return options;
}

QString DataRoot() { return g_root; }

}  // namespace omdtest

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) {
        fprintf(stderr, "no temporary folder for the test's data root\n");
        return 1;
    }
    omdtest::g_root = root.path();
    omdtest::UsePrivateDataRoot(root.path());
    omdtest::TestMainOptions& options = omdtest::MainOptions();
    if (options.beforeApp) options.beforeApp(root.path());
    int result = 1;
    {
        std::unique_ptr<QCoreApplication> app =
            options.makeApp ? options.makeApp(argc, argv) : omdtest::MakeApp<QApplication>(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        if (options.afterApp) options.afterApp();
        result = RUN_ALL_TESTS();
        if (options.afterTests) options.afterTests();
    }
    return result;
}
