#pragma once
// The main() every test program that needs a Qt application shares (target omd_test_main).
//
// Before the application object exists it points the program's data, runtime and temporary
// folders into a throw-away folder (see PrivateDataRoot.h); then it makes a QApplication,
// runs the tests and removes the folder again. A test file changes these steps with one
// static object:
//
//   static omdtest::TestMainSetup setup([](omdtest::TestMainOptions& o) {
//       o.makeApp = omdtest::MakeApp<CGlobalApplication>;
//       o.afterApp = [] { InstallChineseTranslators(); };
//   });
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>

namespace omdtest {

struct TestMainOptions {
    // Runs once the data root is in place and before the application object exists.
    std::function<void(const QString& root)> beforeApp;
    // Makes the application object (a QApplication unless set).
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> makeApp;
    // Runs once the application object exists, before the first test.
    std::function<void()> afterApp;
    // Runs after the last test, while the application object still exists.
    std::function<void()> afterTests;
};

template <typename App>
std::unique_ptr<QCoreApplication> MakeApp(int& argc, char** argv) {
    return std::make_unique<App>(argc, argv);
}

// The options of this test program.
TestMainOptions& MainOptions();

// The throw-away data root of this test program (empty before main() runs).
QString DataRoot();

// Changes the options while static objects are made, before main() runs.
struct TestMainSetup {
    explicit TestMainSetup(const std::function<void(TestMainOptions&)>& change) { change(MainOptions()); }
};

}  // namespace omdtest
