// A widget application over a throw-away data root (offscreen, or Xvfb for the tests that
// say so).
#include "tests/support/PrivateDataRoot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir root;
    omdtest::UsePrivateDataRoot(root.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
